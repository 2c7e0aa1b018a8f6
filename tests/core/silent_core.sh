#!/bin/bash
# The core library prints nothing, never changes the working directory and
# knows no window: none of those symbols may be undefined in it.
set -euo pipefail
lib=$1
found=$(nm -u "$lib" | awk '{print $2}' | grep -E '^(chdir|fchdir|printf|vprintf|puts|fputs|putchar|fprintf|vfprintf|perror|_ZSt4cout|_ZSt4cerr|_ZSt4clog)$|^_ZN?[0-9]*Fl_|^fl_' | sort -u || true)
if [ -n "$found" ]; then
  echo "the core library uses what it must not:" >&2
  echo "$found" >&2
  exit 1
fi
