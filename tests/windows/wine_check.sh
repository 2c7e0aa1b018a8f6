#!/bin/bash
# The Windows programs in STAGE, run under Wine, against this machine's
# kavrel-score (LINUX_SCORE): every pixel format the frame tests use, in a
# folder whose name has spaces and non-ASCII letters; the result files and
# the summary rows must be byte-identical. Then the window starts under
# Wine on a virtual display and is seen (window.png kept beside STAGE).
#   tests/windows/wine_check.sh STAGE LINUX_SCORE
set -euo pipefail
stage=$(cd "$1" && pwd) linux=$(realpath "$2")
work=$(mktemp -d)
trap 'cp "$work"/*.csv "$(dirname "$stage")/" 2>/dev/null; rm -rf "$work"; wineserver -k 2>/dev/null || true' EXIT
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$HOME/.cache/kavrel-wine}
folder="$work/lab data é ü"
mkdir -p "$folder" "$work/linux"
# name|encoder options: 20 s of moving test picture each
while IFS='|' read -r name options; do
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25 -t 20 $options "$folder/$name"
done <<'LIST'
mpeg4 b-frames.avi|-c:v mpeg4 -q:v 2 -bf 2
wmv2.wmv|-c:v wmv2 -q:v 2
h264.mp4|-c:v libx264 -crf 18 -pix_fmt yuv420p
hevc.mkv|-c:v libx265 -x265-params log-level=error -crf 18 -pix_fmt yuv420p
mpeg2.mpg|-c:v mpeg2video -q:v 2 -bf 2
mjpeg422.avi|-c:v mjpeg -q:v 2 -pix_fmt yuvj422p
ffv1_444.mkv|-c:v ffv1 -pix_fmt yuv444p
ffv1_422_10bit.mkv|-c:v ffv1 -pix_fmt yuv422p10le
nv12.nut|-c:v rawvideo -pix_fmt nv12
yuyv.avi|-c:v rawvideo -pix_fmt yuyv422
bgr24.avi|-c:v rawvideo -pix_fmt bgr24
pal8.avi|-c:v rawvideo -pix_fmt pal8
LIST
videos=()
while IFS= read -r -d '' v; do videos+=("$(basename "$v")"); done < <(find "$folder" -type f -print0 | sort -z)
score=(record --skip 0 --span 15 --x0 100 --y0 80 --r 60)
windows_score() {
  (cd "$folder" && wine "$stage/kavrel-score.exe" "${score[@]}" "${videos[@]}" >"$work/windows.csv" 2>"$work/windows.err")
}
# Wine's own process now and then dies as it exits under load (glibc's
# "Inconsistency detected by ld.so: dl-fini.c", after the program's last
# line): an exit status the program never gives runs it once more.
status=0
windows_score || status=$?
if [ "$status" -gt 1 ]; then
  echo "wine_check: kavrel-score.exe ended with $status; once more:" >&2
  cat "$work/windows.err" >&2
  status=0
  windows_score || status=$?
fi
[ "$status" -le 1 ] || { cat "$work/windows.err"; exit 1; }
(cd "$folder" && "$linux" "${score[@]}" --out "$work/linux" "${videos[@]}" >"$work/linux.csv" 2>/dev/null) || [ $? -eq 1 ]
failed=0
for v in "${videos[@]}"; do
  for kind in MI II; do
    if ! cmp -s "$folder/${v}_$kind.txt" "$work/linux/${v}_$kind.txt"; then
      echo "FAIL: $v: the _$kind.txt files differ" >&2
      failed=1
    fi
  done
done
cmp -s "$work/windows.csv" "$work/linux.csv" || { echo "FAIL: the summaries differ" >&2; diff "$work/windows.csv" "$work/linux.csv" >&2 || true; failed=1; }
grep -q ',ok,' "$work/linux.csv" || { echo "FAIL: no video was scored ok" >&2; failed=1; }
echo "${#videos[@]} videos: results $([ $failed -eq 0 ] && echo identical || echo DIFFER)" >&2

# Ctrl-C of a batch: the workers stop, no result is half written, an
# earlier one stays, and the exit status says so.
batch="$work/batch ü"
mkdir -p "$batch"
ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=640x480:rate=30 -t 400 -c:v mpeg4 -q:v 2 "$batch/v1.avi"
ln -s v1.avi "$batch/v2.avi"
ln -s v1.avi "$batch/v3.avi"
echo "earlier" >"$batch/v1.avi_MI.txt"
(cd "$batch" && exec wine "$stage/kavrel-score.exe" record --jobs 2 v1.avi v2.avi v3.avi >/dev/null 2>&1) &
runner=$!
for i in $(seq 300); do
  [ "$(pgrep -f -- 'kavrel-score.exe --worker' | wc -l)" -ge 2 ] && break
  sleep 0.1
done
parent=$(pgrep -f -- 'kavrel-score.exe record' | head -n 1)
kill -INT "$parent"
status=0
wait "$runner" || status=$?
sleep 1
left=$( (pgrep -f -- 'kavrel-score.exe --worker' || true) | wc -l)
if [ "$status" -ne 130 ] || [ "$left" -ne 0 ] || [ "$(cat "$batch/v1.avi_MI.txt")" != earlier ] ||
  ls "$batch"/v[23].avi_MI.txt >/dev/null 2>&1; then
  echo "FAIL: Ctrl-C of a batch: exit $status, $left workers left, results: $(ls "$batch" | tr '\n' ' ')" >&2
  failed=1
else
  echo "Ctrl-C of a batch: exit 130, no worker left, no result half written" >&2
fi

# The window, seen on a virtual display.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  wine "$1/kavrel.exe" & pid=$!
  for i in $(seq 90); do
    geometry=$(xdotool search --name "^Kavrel$" getwindowgeometry 2>/dev/null) && break
    sleep 1
  done
  sleep 2
  size=$(sed -n "s/.*Geometry: //p" <<<"$geometry")
  at=$(sed -n "s/.*Position: \([0-9]*\),\([0-9]*\).*/\1,\2/p" <<<"$geometry")
  ffmpeg -loglevel error -y -f x11grab -video_size "$size" -i "$DISPLAY+$at" -frames:v 1 "$2/window.png"
  kill $pid; wineserver -k
  echo "window: $size" >&2
  [ -n "$size" ]
' _ "$stage" "$(dirname "$stage")" || { echo "FAIL: the window was not seen" >&2; failed=1; }
exit $failed
