#!/bin/sh
# A session in the real window, recorded as it happens, replayed headless: the same files byte
# for byte and the same screen at the exit save's name prompt. Then every cut of the recording
# still replays, and --play shows a recording in the window until a click takes over.
window_pixels=$2
same_screen=$3
. "$(dirname "$0")/window_lib.sh"
xvfb
start 1 --record "$work/session.script"

click 100 255                                  # red
stroke 100 100 120 100 140 100 160 100
click 305 235; click 180 60                    # a box
click 322 235; click 322 200                   # the rainbow and the spray, held for a second
at 150 150; xdotool mousedown 1; sleep 1; xdotool mouseup 1; sleep 0.1
click 310 270; answer 25                       # a size of 25
click 305 250; click 200 180                   # a ring of that size
click 10 10; answer y; answer Title            # the title-bar save
saved Title.bas "the title-bar save did not write Title.bas"
at 400 400; xdotool key Escape; sleep 0.2
answer y; sleep 0.3
"$window_pixels" "$window" --ppm prompt.ppm || fail "no capture of the window"
answer Exit
saved Exit.bas "the exit save did not write Exit.bas"
xdotool key space
ended 0 "the recorded run did not end"
ok "a session of $(grep -c . session.script) lines recorded"

# The replay, with a shot at the exit save's name prompt: the keys of the exit offer split
# where the name begins.
mkdir replay
awk '/^key y enter / { last = NR } { line[NR] = $0 } END {
    for (i = 1; i <= NR; i++) {
        if (i == last) { rest = substr(line[i], 13); print "key y enter"; print "shot prompt.png"; print "key " rest }
        else print line[i]
    } }' session.script >replay/session.script
(cd replay && "$program" --script session.script) || fail "the replay failed"
cmp -s Title.bas replay/Title.bas || fail "the replay's Title.bas differs"
cmp -s Exit.bas replay/Exit.bas || fail "the replay's Exit.bas differs"
"$same_screen" replay/prompt.png prompt.ppm || fail "the replay's screen at the name prompt differs"
ok "the replay saves the same files and shows the same screen"

# A recording cut at any line, as a crash leaves it, replays up to there.
lines=$(wc -l <session.script)
mkdir cut
for n in $(seq 1 "$lines"); do
    head -n "$n" session.script >cut/session.script
    (cd cut && "$program" --script session.script >/dev/null 2>&1)
    status=$?
    [ "$status" -eq 0 ] || [ "$status" -eq 3 ] || fail "the recording cut after line $n ends with status $status"
done
ok "every cut of the recording replays (status 0 or 3)"

# Played in the window: the picture appears as it was painted; a click takes over and paints.
mkdir played && cd played || exit 1
# The red stroke, then a long wait.
head -n "$(($(grep -n '^move 305 235$' ../session.script | cut -d: -f1) - 1))" ../session.script >play.script
printf 'pass 100000\n' >>play.script
start 1 --play play.script
sleep 4
click 60 200                                   # the taking-over click paints where it is
at 400 400; xdotool key Escape; sleep 0.2
answer y; answer Played
saved Played.bas "the played run did not save"
xdotool key space
ended 0 "the played run did not end"
[ "$(pixel_of Played.bas 40 70)" = "4" ] || fail "the played stroke is not in the picture"
[ "$(pixel_of Played.bas 2 170)" = "4" ] || fail "the click that took over painted nothing"
ok "a played recording can be taken over with a click"
echo "window record test passed"
