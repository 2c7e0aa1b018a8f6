#!/usr/bin/env bash
# The real program starts, shows its window, closes on Escape and exits 0.
set -u
kavrel=$1
# A home of its own: the window saves its settings there when it closes.
HOME=$(mktemp -d)
export HOME
trap 'rm -rf "$HOME"' EXIT
"$kavrel" >/dev/null 2>&1 &
pid=$!
wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Kavrel$' | head -n 1)
if [ -z "$wid" ]; then
  echo "no window named Kavrel appeared"; kill "$pid" 2>/dev/null; exit 1
fi
geometry=$(xdotool getwindowgeometry "$wid" | grep Geometry)
echo "window $wid $geometry"
case "$geometry" in *912x530*) ;; *) echo "wrong size"; kill "$pid"; exit 1 ;; esac
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key --clearmodifiers Escape
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "still running after Escape"; kill "$pid"; exit 1
fi
wait "$pid"
rc=$?
echo "exit status $rc"
[ "$rc" -eq 0 ]
