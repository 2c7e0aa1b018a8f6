#!/bin/bash
# Takes docs/hd-video.png, docs/trace-window.png, docs/mark-window.png, docs/two-animals.png,
# docs/find-animal.png
# and docs/report.png
# (Find Animal on the real swim test, when ../shared/data holds it) from the real windows
# under a virtual display (after bash test.sh has built the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
KAVREL_SCREENSHOTS=$PWD/docs xvfb-run -a -s "-screen 0 1280x1024x24" \
  build/tests/gui_tests --gtest_filter='Screenshots.*'

# docs/report.png: a report of the real swim test (its rated bins as a
# person's marks) beside generated videos, opened in headless Chromium.
clip=../shared/data/swim_test_mouse_h264.mp4
if [ -f "$clip" ]; then
  root=$PWD
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp "$clip" "$work/rat1_swim.mp4"
  awk -F, 'BEGIN { print "file,start_s,end_s" } NR > 1 && $2 == 1 { print "rat1_swim.mp4," $1 "," $1 + 5 }' \
    ../shared/data/swim_test_mouse_h264_rated_bins.csv > "$work/rat1_swim.mp4_human.csv"
  for kind in testsrc2 mandelbrot; do
    ffmpeg -loglevel error -y -f lavfi -i color=gray:size=640x480:rate=10 -f lavfi -i "$kind=size=200x150:rate=10" \
      -filter_complex "[0:v][1:v]overlay=220:165" -t 361 -c:v mpeg4 -q:v 8 "$work/rat_$kind.avi"
  done
  cd "$work"
  "$root/build/cli/kavrel-score" record --start 0 --skip 60 --circle 4,46,75 rat1_swim.mp4 > /dev/null || true
  "$root/build/cli/kavrel-score" record --circle 200,120,120 rat_testsrc2.avi rat_mandelbrot.avi > /dev/null || true
  "$root/build/cli/kavrel-score" report -o report.html . > /dev/null || true
  cd "$root"
  python3 tests/report/browser_check.py "$work/report.html" --screenshot docs/report.png
fi
