#!/usr/bin/env bash
# A day of 100 generated videos (each a full 240 s window) as one report,
# opened in headless Chromium: it must stay small, load fast, fetch
# nothing, show every image, sort on a click, and show a hostile name as
# text. The screenshot is kept in the folder given.
set -euo pipefail
score=$1
shots=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Three kinds of 6-minute video, a picture moving inside the circle on a
# still ground: always moving, never moving, and moving until 240 s.
# Recorded once each, their results are copied to make the day (a
# recording's files name their video: the copies name theirs).
gen() { ffmpeg -loglevel error -y "$@"; }
scene() {
  gen -f lavfi -i color=gray:size=640x480:rate=10 -f lavfi -i "testsrc2=size=280x210:rate=10" \
    -filter_complex "[1:v]$1[m];[0:v][m]overlay=110:105" -t 361 -c:v mpeg4 -q:v 8 "$2"
}
scene null moving.avi
scene "trim=0:0.1,loop=-1:1:0,setpts=N/10/TB" still.avi
scene "trim=0:240,tpad=stop=-1:stop_mode=clone" half.avi
mkdir -p base day '<script>alert(1)<'
"$score" record --circle 60,20,190 --out base moving.avi still.avi half.avi > base.csv || true
# One video whose name is markup, cut short: it is the one not ok.
hostile='<script>alert(1)</script>é,".avi'
gen -i half.avi -t 300 -c copy "$hostile"
for i in $(seq -w 1 99); do
  kind=$(echo moving still half | cut -d' ' -f$(( (10#$i % 3) + 1 )))
  cp "$kind.avi" "day/rat$i.avi"
  for f in MI.txt II.txt; do cp "base/$kind.avi_$f" "day/rat$i.avi_$f"; done
  sed "s|\"video\": \"$kind.avi\"|\"video\": \"day/rat$i.avi\"|" "base/$kind.avi_run.json" > "day/rat$i.avi_run.json"
done
# A person's marks of one video: the trace shows them beside Kavrel's bins.
printf 'file,start_s,end_s\nrat03.avi,150,250\n' > day/rat03.avi_human.csv
"$score" record --circle 60,20,190 "$hostile" > /dev/null || true
# A tail suspension test among the forced swim tests: six minutes from 0 s, its row of the
# table and of the raster its own.
cp still.avi day/tst.avi
"$score" record --circle 60,20,190 --skip 0 --span 360 day/tst.avi > /dev/null || true

"$score" report -o day.html day '<script>alert(1)<' || true
bytes=$(wc -c < day.html)
echo "report_in_browser: 100 results in $bytes bytes"
if [ "$bytes" -ge $((20 * 1024 * 1024)) ]; then
  echo "report_in_browser: the report is over 20 MB" >&2
  exit 1
fi
# 101 stills, 101 traces and the raster.
python3 "$here/browser_check.py" day.html --screenshot "$shots/day_report.png" --images 203 \
  --text "$hostile" --text "rat01.avi_MI.txt" --text "min6_s"

# The checker itself: a page with each fault it looks for must fail with each.
cat > bad.html <<'PAGE'
<!DOCTYPE html><html><head><meta charset="utf-8"><title>bad</title></head><body>
<table id="results"><thead><tr><th>file</th><th>immobility_s</th></tr></thead>
<tbody><tr><td>b</td><td>5</td></tr><tr><td>a</td><td>1</td></tr></tbody></table>
<img src="data:image/jpeg;base64,AAAA"><img src="http://192.0.2.1/x.png">
<script>console.error('broken')</script><script>alert('ran')</script>
</body></html>
PAGE
if python3 "$here/browser_check.py" bad.html --screenshot bad.png --text "missing words" > bad.out 2>&1; then
  echo "report_in_browser: the checker passed a bad page" >&2
  exit 1
fi
for fault in "do not decode" "request: http://192.0.2.1/x.png" "console error" "a dialog opened" \
             "does not show as text" "2 scripts" "immobility_s does not sort" "file does not sort"; do
  grep -qF "$fault" bad.out || { echo "report_in_browser: the checker missed: $fault" >&2; cat bad.out >&2; exit 1; }
done
echo "report_in_browser: the checker fails a bad page on each fault"
