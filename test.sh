#!/usr/bin/env bash
# Builds Kavrel (installing what is missing) and runs every test.
# Without a display the tests get a virtual one.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
run=(ctest --test-dir build --output-on-failure -j 2)
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}"
else
  "${run[@]}"
fi
