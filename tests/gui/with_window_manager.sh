#!/usr/bin/env bash
# Runs a command on the display with a window manager (openbox) managing it,
# as on a person's desktop: windows are placed, framed and given the focus.
set -u
log=$(mktemp)
wm=
# Gone before anything else uses the display: a window manager ending midway upsets the next program's windows.
trap '[ -n "$wm" ] && kill $wm 2>/dev/null; wait $wm 2>/dev/null; rm -f "$log"' EXIT
managing() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
# A busy machine can take a while to start it, and a loaded display server
# has refused it its first connection: start it again when it gives up,
# and wait until it manages the screen.
for _ in 1 2 3; do
  openbox --sm-disable >"$log" 2>&1 &
  wm=$!
  for _ in $(seq 1200); do
    managing && break
    kill -0 $wm 2>/dev/null || break
    sleep 0.05
  done
  managing && break
  sleep 1
done
if ! managing; then
  echo "no window manager came up:"; cat "$log"; exit 1
fi
"$@"
