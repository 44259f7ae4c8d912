#!/bin/sh
# The window host's own cost under Xvfb: idle CPU over 10 s (the process's own CPU time) and the
# time from a press to its stamp on screen. Usage: window_measure.sh BUILD_DIR
set -u
build=$1
display=:77
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $program $xvfb 2>/dev/null' EXIT
export DISPLAY="$display"
sleep 1
"$build/ravelpix" --scale 1 >/dev/null 2>&1 &
program=$!
window=$(timeout 10 xdotool search --sync --name '^ravelpix$' | head -n 1)
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$program/stat"; }
before=$(ticks)
sleep 10
after=$(ticks)
hz=$(getconf CLK_TCK)
echo "idle: $((after - before)) CPU ticks of 1/$hz s in 10 s = $(echo "scale=2; ($after - $before) * 100 / $hz / 10" | bc -l 2>/dev/null || echo "?") % of one core"
echo "resident: $(grep VmRSS /proc/$program/status | awk '{print $2 " kB"}')"
eval "$(xdotool getwindowgeometry --shell "$window")"
# Canvas pixel (20, 20) on screen; the square stamp's corner is 3 pixels up-left of the press.
"$build/bench/window_latency" $((X + 70)) $((Y + 40)) 40
