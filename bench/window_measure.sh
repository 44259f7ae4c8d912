#!/bin/sh
# The window host's own cost under Xvfb: idle CPU (the process's own CPU time) and the time
# from a press to its stamp on screen.
# Usage: window_measure.sh BUILD_DIR [SCALE] [SECONDS]   (defaults: scale 1, 30 s)
set -u
build=$1
scale=${2:-1}
seconds=${3:-30}
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
program=""
trap 'kill $program $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
sleep 0.5
XDG_STATE_HOME="$work/state" "$build/ravelpix" --scale "$scale" >/dev/null 2>&1 &
program=$!
window=$(timeout 10 xdotool search --sync --name '^ravelpix$' | head -n 1)
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$program/stat"; }
before=$(ticks)
sleep "$seconds"
after=$(ticks)
hz=$(getconf CLK_TCK)
echo "scale $scale, idle: $((after - before)) CPU ticks of 1/$hz s in $seconds s = $(echo "scale=2; ($after - $before) * 100 / $hz / $seconds" | bc -l 2>/dev/null || echo "?") % of one core"
echo "resident: $(grep VmRSS /proc/$program/status | awk '{print $2 " kB"}')"
eval "$(xdotool getwindowgeometry --shell "$window")"
# Canvas pixel (20, 20) on screen; the square stamp's corner is 3 pixels up-left of the press.
"$build/bench/window_latency" $((X + 70 * scale)) $((Y + 40 * scale)) 40
