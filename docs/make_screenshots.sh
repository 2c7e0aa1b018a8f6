#!/bin/bash
# Takes docs/hd-video.png, docs/trace-window.png, docs/mark-window.png and docs/find-animal.png
# (Find Animal on the real swim test, when ../shared/data holds it) from the real windows
# under a virtual display (after bash test.sh has built the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
KAVREL_SCREENSHOTS=$PWD/docs xvfb-run -a -s "-screen 0 1280x1024x24" \
  build/tests/gui_tests --gtest_filter='Screenshots.*'
