#!/bin/sh
# Keys and clicks in the real window as a person makes them: chords in a name, the keypad
# without Num Lock, the click that focuses the window under a click-to-focus window manager,
# and presses on the bars of a full-screen window.
xdnd_drop=$2
convert=$3
quick_clicks=$4
window_pixels=$5
. "$(dirname "$0")/window_lib.sh"
header_of() { head -n 1 "$1" | tr -d '\r'; }
exit_header="'Code Created With Ravelpixstudios"

xvfb
start 1
at 400 400
xdotool key Escape; sleep 0.2
answer y
xdotool type e; xdotool key alt+x super+y; xdotool type f; xdotool key Return
saved ef.bas "a name typed with chords in it was not saved as ef.bas"
[ -z "$(ls | grep -e exyf -e exf -e eyf)" ] || fail "a chord typed a character: $(ls)"
# The farewell ends on the keypad's End with Num Lock off.
xdotool key KP_End
ended 0 "the keypad's End did not end the farewell"
ok "chords type nothing, and the keypad's End is a key"

# A full-screen window at scale 2 on 1600 x 1200: the picture at (160, 120) to (1439, 1079).
start 1 --fullscreen
xdotool mousemove --window "$window" 50 130; sleep 0.05     # the bar left of the Save area
xdotool mousedown 1; sleep 0.1; xdotool mouseup 1; sleep 0.1
xdotool mousemove --window "$window" 800 600
xdotool key Escape; sleep 0.2
answer y
answer Bar
saved Bar.bas "the exit offer did not save"
xdotool key space
ended 0 "a press on the bar opened a dialogue"
[ "$(header_of Bar.bas)" = "$exit_header" ] || fail "the press on the bar saved from the title bar"
ok "a press on the full-screen bars acts on nothing"

# Files dropped on the window: a picture opens as one change that Ctrl+Z takes back; a file
# that is no picture changes nothing.
printf 'move 60 60\ndown\npass\nmove 200 200\npass 3\nup\npass\nkey esc\npass\ntype y\nkey enter\ntype Pic\nkey enter\nkey space\n' \
    >pic.script
printf 'move 150 120\ndown\npass\nup\npass\nkey esc\npass\ntype y\nkey enter\ntype Click\nkey enter\nkey space\n' \
    >click.script
"$program" --script pic.script && "$program" --script click.script || fail "the headless runs failed"
"$convert" Pic.bas Pic.png || fail "no PNG to drop"
printf 'not a picture\n' >Bad.bas
body() { tail -n +2 "$1"; }
drop() { "$xdnd_drop" "$window" 300 300 "$work/$1" || fail "the drop of $1 was not taken"; sleep 0.3; }
start 1
click 150 120
drop Pic.png
at 400 400
xdotool key Escape; sleep 0.2
answer y
answer Dropped
saved Dropped.bas "no save after the drop"
xdotool key space
ended 0 "the run with a drop did not end"
[ "$(body Dropped.bas)" = "$(body Pic.bas)" ] || fail "the dropped PNG is not what the canvas holds"
start 1
click 150 120
drop Pic.bas
xdotool key ctrl+z; sleep 0.2
drop Bad.bas
at 400 400
xdotool key Escape; sleep 0.2
answer y
answer Undone
saved Undone.bas "no save after the undo"
xdotool key space
ended 0 "the run with an undo did not end"
cmp -s Undone.bas Click.bas || fail "Ctrl+Z did not bring back the canvas from before the drop"
ok "a dropped picture opens, Ctrl+Z takes it back, a dropped non-picture changes nothing"

# What is dropped and is no local file says so; the message goes when a good drop takes its
# place. Read off the window: the first cell of the prompt box's question row, black under
# text and grey when the box is bare.
prompt_cell() { "$window_pixels" "$window" 17 305; }
start 1
"$xdnd_drop" "$window" 300 300 "text:http://example.org/a.png" || fail "the text drop was not taken"
for _ in $(seq 30); do [ "$(prompt_cell)" = "0 0 0" ] && break; sleep 0.1; done
[ "$(prompt_cell)" = "0 0 0" ] || fail "a dropped text said nothing"
drop Pic.png
for _ in $(seq 30); do [ "$(prompt_cell)" = "170 170 170" ] && break; sleep 0.1; done
[ "$(prompt_cell)" = "170 170 170" ] || fail "the message about the text drop stayed after a good drop"
at 400 400; xdotool key Escape; sleep 0.2
answer n
xdotool key space
ended 0 "the run with a text drop did not end"
ok "a dropped text says \"Cannot Open: not a local file\"; a good drop clears it"

# A dropped FIFO, with nobody writing to it, is refused at once: the window goes on.
mkfifo Pipe.bas
start 1
click 150 120
drop Pipe.bas
at 400 400
xdotool key Escape; sleep 0.2
answer y
answer AfterPipe
saved AfterPipe.bas "the window did not go on after a FIFO was dropped"
xdotool key space
ended 0 "the run with a dropped FIFO did not end"
cmp -s AfterPipe.bas Click.bas || fail "a dropped FIFO changed the canvas"
ok "a dropped FIFO is refused and the window goes on"

# Quick clicks with every core busy: a press and its release sent together, between two
# passes, are one pass with the button down where the click was made, also when a second click
# and a move away reach the program with it (the second run: the program is held stopped
# meanwhile, as a starved machine holds it). Each of 2 x 100 clicks at 5 passes a second stamps
# its square.
busy_cores
grid=""
for j in 0 1 2 3 4 5 6 7 8 9; do for i in 0 1 2 3 4 5 6 7 8 9; do grid="$grid $((60 + 20 * i)) $((30 + 20 * j))"; done; done
for run in settled stopped; do
    start 1 --pass-rate 5
    if [ "$run" = settled ]; then
        "$quick_clicks" "$window" 330 $grid || fail "the quick clicks could not be made"
    else
        "$quick_clicks" "$window" 900 --stopped "$program_pid" 2 400 400 $grid || fail "the late clicks could not be made"
    fi
    at 400 400
    xdotool key Escape; sleep 0.5
    answer y
    answer "Quick$run"
    saved "Quick$run.bas" "the $run quick clicks' picture was not saved"
    xdotool key space
    ended 0 "the run of $run quick clicks did not end"
    missed=""
    for j in 0 1 2 3 4 5 6 7 8 9; do for i in 0 1 2 3 4 5 6 7 8 9; do
        [ "$(pixel_of "Quick$run.bas" $((5 + 20 * i)) $((5 + 20 * j)))" = "F" ] || missed="$missed ($i,$j)"
    done; done
    [ -z "$missed" ] || fail "$run quick clicks lost or out of place:$missed"
done
idle_cores
ok "200 quick clicks at 5 passes a second under load, 100 of them late in pairs with a move away: each where it was made"

# Under a click-to-focus window manager, the click that focuses the window chooses a swatch.
if command -v openbox >/dev/null; then
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    extra_pids="$extra_pids $!"
    sleep 0.5
    start 1
    painting_window=$window
    painting_pid=$program_pid
    xdotool windowmove "$painting_window" 0 0; sleep 0.3
    # A second window, beside the first, takes the focus.
    "$program" --scale 1 >"$work/second.log" 2>&1 &
    second_pid=$!
    extra_pids="$extra_pids $second_pid"
    second_window=""
    for _ in $(seq 50); do
        second_window=$(xdotool search --onlyvisible --name '^ravelpix$' | grep -v "^$painting_window\$" | head -n 1)
        [ -n "$second_window" ] && break
        sleep 0.1
    done
    [ -n "$second_window" ] || fail "the second window did not appear"
    xdotool windowmove "$second_window" 800 600; sleep 0.3
    xdotool windowactivate --sync "$second_window" 2>/dev/null; sleep 0.3
    [ "$(xdotool getwindowfocus)" != "$painting_window" ] || fail "the second window did not take the focus"
    window=$painting_window
    program_pid=$painting_pid
    click 100 255                   # the red swatch, on the window without the focus
    [ "$(xdotool getwindowfocus)" = "$painting_window" ] || fail "the click did not focus the window"
    stroke 150 100 160 100
    at 400 400
    xdotool key Escape; sleep 0.2
    answer y
    answer Focus
    saved Focus.bas "the focused window did not save"
    xdotool key space
    ended 0 "the focused window did not end"
    expect_pixel Focus.bas 95 75 4
    ok "the click that focuses the window chooses the swatch"
else
    echo "skip the focus click: no openbox"
fi



echo "window input test passed"
