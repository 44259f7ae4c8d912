#!/bin/sh
# How a window run ends when it is not asked to: hangups, termination requests, a display
# that goes away, no display at all; and what it shows on a 16-bit display and saves under a
# typed name with an accent. Nothing painted is ever lost.
window_pixels=$2
. "$(dirname "$0")/window_lib.sh"

# What every recovery file below must hold, byte for byte.
one_click_picture
holds_the_picture() { # holds_the_picture WHY
    file=$(recovery_file)
    [ -n "$file" ] || fail "$1: no recovery file"
    cmp -s "$file" expected.bas || fail "$1: the recovery file is not the painted canvas"
}
forget_recovery() { rm -f "$XDG_STATE_HOME"/ravelpix/*; }
# offer_shown: waits up to 5 s for the exit offer's question, at scale 1: the first cell of the
# prompt box's question row is black under text, grey while the box is bare.
offer_shown() {
    for _ in $(seq 50); do [ "$("$window_pixels" "$window" 17 305)" = "0 0 0" ] && return; sleep 0.1; done
    return 1
}

xvfb
start 1
paint
kill -HUP "$program_pid"
ended 4 "a hangup did not end the run"
holds_the_picture "hangup"
forget_recovery
grep -q "unsaved picture is in" program.log || fail "the hangup did not say where the picture is"
ok "a hangup keeps the picture and ends with status 4"

start 1
paint
kill -TERM "$program_pid"
offer_shown || fail "the first termination request did not lead to the exit offer"
running || fail "the first termination request ended the run"
holds_the_picture "first termination request"
kill -TERM "$program_pid"
ended 4 "a second termination request did not end the run"
holds_the_picture "second termination request"
forget_recovery
ok "a termination request leads to the exit offer, a second one ends with status 4"

start 1
paint
close_twice() { xdotool key Escape; sleep 0.3; kill -TERM "$program_pid"; }
close_twice
ended 4 "a termination request during the exit offer did not end the run"
holds_the_picture "termination during the offer"
forget_recovery
ok "a termination request during the exit offer ends with status 4"

start 1
paint
xdotool key Escape; sleep 0.2
answer n
xdotool key space
ended 0 "the farewell did not end"
[ -z "$(recovery_file)" ] || fail "a run that ended normally left its recovery file"
ok "a normal end removes the recovery file"

# An accent in the typed name: Latin-1 on the screen, UTF-8 on the disk.
start 1
xdotool key Escape; sleep 0.2
answer y
# The é by its key name: xdotool reads a typed string in the locale, which may not be UTF-8.
xdotool type --delay 80 "caf"; xdotool key eacute Return; sleep 0.2
saved "café.bas" "the name with an accent was not saved as UTF-8"
xdotool key space
ended 0 "the farewell did not end"
ok "a typed é gives café.bas"

# The copy follows the canvas while a question waits for its answer, and a kill then loses
# nothing.
copy_follows() { # copy_follows WHY: waits up to 6 s for the copy to hold the painted canvas
    for _ in $(seq 60); do
        file=$(recovery_file)
        [ -n "$file" ] && cmp -s "$file" expected.bas && return
        sleep 0.1
    done
    fail "$1"
}
start 1
paint
xdotool key Escape
copy_follows "the copy was not kept while the exit offer waited"
kill -9 "$program_pid"; wait "$program_pid" 2>/dev/null; program_pid=""
holds_the_picture "killed while the exit offer waited"
forget_recovery
ok "the copy is kept while a question waits, and a kill then loses nothing"

# A window another program destroys is a lost display.
start 1
paint
xdotool windowclose "$window"
ended 4 "a window destroyed by another program did not end the run with status 4"
holds_the_picture "window destroyed by another program"
grep -q "unsaved picture is in" program.log || fail "the destroyed window's run did not say where the picture is"
forget_recovery
ok "a window destroyed by another program keeps the picture and ends with status 4"

# A played script's screenshot that cannot be written ends the run as under --script.
printf 'move 150 120\ndown\npass\nup\npass 1000\nshot %s/nowhere/x.png\npass 100\n' "$work" >badshot.script
start 1 --play badshot.script
ended 1 "a failing screenshot in a played script did not end the run with status 1"
holds_the_picture "failing screenshot in a played script"
grep -q "cannot write $work/nowhere/x.png" program.log || fail "the failing screenshot was not named"
forget_recovery
ok "a failing screenshot in a played script: the message, the copy, status 1"

# Earlier runs' recovery files are named at start.
mkdir -p "$XDG_STATE_HOME/ravelpix"
cp expected.bas "$XDG_STATE_HOME/ravelpix/recovery-20261201-120000-1.bas"
start 1
grep -q "recovery-20261201-120000-1.bas" program.log || fail "the earlier recovery file was not named"
grep -q "ravelpix-convert FILE.bas FILE.png" program.log || fail "no word on how to open it"
forget_recovery
paint
kill -9 "$xvfb_pid"; xvfb_pid=""
ended 4 "a lost display did not end the run"
holds_the_picture "lost display"
forget_recovery
ok "a lost display keeps the picture and ends with status 4"

# No display at all, or one that no server answers: status 1, no invisible window, and one line
# that says which, with no word from a library that was never asked for (Wayland's, of a
# runtime folder a session without one lacks).
no_window() { # no_window SAID [DISPLAY=...]: the run without a window says exactly SAID
    said=$1
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR "$@" "$program" >nodisplay.log 2>&1 </dev/null
    status=$?
    [ "$status" -eq 1 ] || fail "with ${1:-no DISPLAY} the status is $status"
    [ "$(cat nodisplay.log)" = "ravelpix: cannot open a window: $said" ] || fail "with ${1:-no DISPLAY} it said: $(cat nodisplay.log)"
}
no_window "no display is named (DISPLAY and WAYLAND_DISPLAY are not set)"
unreachable=169
while [ -e "/tmp/.X$unreachable-lock" ] || [ -e "/tmp/.X11-unix/X$unreachable" ]; do unreachable=$((unreachable + 1)); done
no_window "the display :$unreachable (DISPLAY) cannot be reached" DISPLAY=":$unreachable"
ok "no display, or one that cannot be reached: status 1 and one line that says which"

# A 16-bit display shows the same screen.
xvfb 16
start 1
at 400 400
# 16 bits hold 5 or 6 bits a channel: colours within a few steps of the 8-bit ones.
colours=$("$window_pixels" "$window" 5 5 100 400 60 30 | tr '\n' ' ')
echo "$colours" | awk '{ split("0 0 170 170 170 170 0 0 0", want, " ");
    for (i = 1; i <= 9; i++) if ($i - want[i] > 8 || want[i] - $i > 8) exit 1 }' ||
    fail "a 16-bit display shows $colours"
ok "a 16-bit display shows the title bar, the background and the canvas"

echo "window ends test passed"
