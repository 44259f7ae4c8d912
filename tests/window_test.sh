#!/bin/sh
# The program in a real window on its own Xvfb display, driven with xdotool as a person would,
# checked through the file it saves. Scale 2, so the window-to-screen mapping is exercised.
close_window=$2
clock_watch=$3
. "$(dirname "$0")/window_lib.sh"
xvfb
start 2

click 100 255                   # the red swatch
stroke 100 100 120 100 140 100 160 100 180 100 200 100
click 305 235                   # the box tool
click 150 180                   # one box
at 400 400
xdotool key Escape; sleep 0.2
answer y
answer Win
saved Win.bas "no Win.bas was saved"
xdotool key space
ended 0 "the farewell did not end on a key"

[ "$(wc -c <Win.bas)" -eq 45056 ] || fail "Win.bas is $(wc -c <Win.bas) bytes"
expect_pixel Win.bas 35 65 4      # the first stamp, at the press: square (35..49, 65..79)
expect_pixel Win.bas 49 79 4
expect_pixel Win.bas 145 79 4     # the last stamp, at the release
expect_pixel Win.bas 50 100 0     # below the stroke
expect_pixel Win.bas 85 145 4     # the box outline (85..99, 145..159)
expect_pixel Win.bas 99 159 4
expect_pixel Win.bas 92 152 0     # inside the box
expect_pixel Win.bas 0 0 0
[ -z "$(recovery_file)" ] || fail "a run that ended normally left a recovery file"
ok "a stroke and a box, saved at the exit offer"

# Closing the window never loses the picture: the first close leads to the exit offer, a
# close during the farewell ends the program.
start 1
xdotool mousemove --window "$window" 150 120; sleep 0.05
xdotool mousedown 1; sleep 0.1; xdotool mouseup 1; sleep 0.1
"$close_window" "$window"; sleep 0.3
running || fail "the first close ended the program"
xdotool mousemove --window "$window" 300 300
answer y
answer Closed
saved Closed.bas "the close did not lead to the exit offer"
"$close_window" "$window"
ended 0 "a close during the farewell did not end the program"
[ "$(pixel_of Closed.bas 95 95)" = "F" ] || fail "the stamp made before closing is not in Closed.bas"
ok "closing the window offers to save, then ends"

# An idle window shows each new second of its clock at once: read off the window, within 50 ms
# of the second's start, every second for 10 s.
start 2
at 400 400
lags=$("$clock_watch" "$window" $((70 * 8 * 2)) $((4 * 16 * 2)) $((8 * 8 * 2)) $((16 * 2)) 10 | tr '\n' ' ')
[ "$(echo "$lags" | wc -w)" -ge 9 ] || fail "the clock changed only at $lags ms into its seconds in 10 s"
for lag in $lags; do [ "$lag" -le 50 ] || fail "the clock showed a new second $lag ms late (all: $lags)"; done
kill -TERM "$program_pid"; sleep 0.2; answer n; xdotool key space
ended 0 "the idle window did not end"
ok "an idle window shows each second within 50 ms (lags: $lags ms)"

echo "window test passed"
