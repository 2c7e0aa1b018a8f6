#!/usr/bin/env bash
# Runs a command on the display with a window manager (openbox) managing it,
# as on a person's desktop: windows are placed, framed and given the focus.
set -u
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null' EXIT
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || { echo "no window manager came up"; exit 1; }
"$@"
