#!/bin/bash
# Runs a Windows program of the build under Wine (CTest's emulator for the
# cross-built tests, and how they start kavrel-score.exe).
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$HOME/.cache/kavrel-wine}
case " $* " in
  # CTest reads the list of tests line by line: no carriage returns.
  *" --gtest_list_tests "*) set -o pipefail; wine "$@" | tr -d '\r' ;;
  *) exec wine "$@" ;;
esac
