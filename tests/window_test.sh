#!/bin/sh
# The program in a real window on its own Xvfb display, driven with xdotool as a person would,
# checked through the file it saves. Scale 2, so the window-to-screen mapping is exercised.
set -u
program=$1
close_window=$2
work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

display=""
for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || fail "no free display number"
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# start SCALE: the program in its window; sets program_pid and window.
start() {
    "$program" --scale "$1" >program.log 2>&1 &
    program_pid=$!
    window=$(timeout 10 xdotool search --sync --onlyvisible --name '^ravelpix$' | head -n 1)
    [ -n "$window" ] || fail "the window did not appear"
    sleep 0.5 # let the first frame be shown before the first click
}
# saved FILE WHY: waits for the program to write FILE.
saved() {
    for _ in $(seq 50); do [ -f "$1" ] && return; sleep 0.1; done
    fail "$2"
}
# ended WHY: waits for the program to end, which it must do with status 0.
ended() {
    for _ in $(seq 50); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$program_pid" 2>/dev/null && fail "$1"
    wait "$program_pid"
    status=$?
    program_pid=""
    [ "$status" -eq 0 ] || fail "exit status $status"
}

cd "$work" || exit 1
start 2

# Screen pixel (x, y) is window pixel (2x + 1, 2y + 1) at scale 2.
at() { xdotool mousemove --window "$window" $(( $1 * 2 + 1 )) $(( $2 * 2 + 1 )); sleep 0.05; }
click() { at "$1" "$2"; xdotool mousedown 1; sleep 0.1; xdotool mouseup 1; sleep 0.1; }

click 100 255                   # the red swatch
at 100 100                      # a stroke of red squares across the canvas
xdotool mousedown 1; sleep 0.1
for x in 120 140 160 180 200; do at "$x" 100; done
xdotool mouseup 1; sleep 0.1
click 305 235                   # the box tool
click 150 180                   # one box
at 400 400
xdotool key Escape; sleep 0.2
xdotool type --delay 50 "y"; xdotool key Return; sleep 0.1
xdotool type --delay 50 "Win"; xdotool key Return
saved Win.bas "no Win.bas was saved"
xdotool key space
ended "the farewell did not end on a key"

[ "$(wc -c <Win.bas)" -eq 45056 ] || fail "Win.bas is $(wc -c <Win.bas) bytes"
# Canvas pixel (x, y) is digit 201x + y of the DATA lines after the size line.
pixel_of() {
    awk -v x="$2" -v y="$3" 'NR > 15 { sub(/\r$/, ""); digits = digits substr($0, 6) }
        END { print substr(digits, 201 * x + y + 1, 1) }' "$1"
}
pixel() { pixel_of Win.bas "$1" "$2"; }
expect() { got=$(pixel "$1" "$2"); [ "$got" = "$3" ] || fail "canvas ($1,$2) is $got, expected $3"; echo "ok   canvas ($1,$2) = $3"; }
expect 35 65 4      # the first stamp, at the press: square (35..49, 65..79)
expect 49 79 4
expect 145 79 4     # the last stamp, at the release
expect 50 100 0     # below the stroke
expect 85 145 4     # the box outline (85..99, 145..159)
expect 99 159 4
expect 92 152 0     # inside the box
expect 0 0 0
# Closing the window never loses the picture: the first close leads to the exit offer, a
# close during the farewell ends the program.
start 1
xdotool mousemove --window "$window" 150 120; sleep 0.05
xdotool mousedown 1; sleep 0.1; xdotool mouseup 1; sleep 0.1
"$close_window" "$window"; sleep 0.3
kill -0 "$program_pid" 2>/dev/null || fail "the first close ended the program"
xdotool mousemove --window "$window" 300 300
xdotool type --delay 50 "y"; xdotool key Return; sleep 0.1
xdotool type --delay 50 "Closed"; xdotool key Return
saved Closed.bas "the close did not lead to the exit offer"
"$close_window" "$window"
ended "a close during the farewell did not end the program"
[ "$(pixel_of Closed.bas 95 95)" = "F" ] || fail "the stamp made before closing is not in Closed.bas"
echo "ok   closing the window offers to save, then ends"

echo "window test passed"
