#!/usr/bin/env bash
# The real program, started by the command given (the program itself, or
# the README's run command), shows its window, closes on Escape and exits 0.
# KAVREL_WINDOW_WAIT: seconds the window may take to appear (a build first).
# KAVREL_WINDOW_RESIZE=WxH: the window is then resized to that (a window
# manager honours the size limits the program gives it) and must take it.
set -u
# A home of its own: the window saves its settings there when it closes.
HOME=$(mktemp -d)
export HOME
trap 'rm -rf "$HOME"' EXIT
# What the program said, shown when it fails.
out="$HOME/output.log"
"$@" >"$out" 2>&1 &
pid=$!
wid=
deadline=$((SECONDS + ${KAVREL_WINDOW_WAIT:-60}))
while [ -z "$wid" ] && [ $SECONDS -lt $deadline ]; do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "ended with status $? before its window appeared:"; cat "$out"; exit 1
  fi
  wid=$(xdotool search --onlyvisible --name '^Kavrel$' 2>/dev/null | head -n 1)
  [ -n "$wid" ] || sleep 0.2
done
if [ -z "$wid" ]; then
  echo "no window named Kavrel appeared"; kill "$pid" 2>/dev/null; exit 1
fi
geometry=$(xdotool getwindowgeometry "$wid" | grep Geometry)
echo "window $wid $geometry"
case "$geometry" in *912x530*) ;; *) echo "wrong size"; kill "$pid"; exit 1 ;; esac
if [ -n "${KAVREL_WINDOW_RESIZE:-}" ]; then
  xdotool windowsize "$wid" "${KAVREL_WINDOW_RESIZE%x*}" "${KAVREL_WINDOW_RESIZE#*x}"
  # A loaded machine takes its time to pass the resize on: up to 30 s.
  for _ in $(seq 300); do
    geometry=$(xdotool getwindowgeometry "$wid" | grep Geometry)
    case "$geometry" in *"$KAVREL_WINDOW_RESIZE"*) break ;; esac
    sleep 0.1
  done
  echo "resized: $geometry"
  case "$geometry" in *"$KAVREL_WINDOW_RESIZE"*) ;; *) echo "did not take $KAVREL_WINDOW_RESIZE"; kill "$pid"; exit 1 ;; esac
fi
# Escape again every 5 s: under load the focus may reach the window after
# the first key did.
for i in $(seq 600); do
  if [ $((i % 50)) -eq 1 ]; then
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
    xdotool key --clearmodifiers Escape
  fi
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
