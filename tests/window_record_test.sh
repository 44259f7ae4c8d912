#!/bin/sh
# A session in the real window, recorded as it happens, replayed headless: the same files byte
# for byte and the same screen at the exit save's name prompt. Then every cut of the recording
# still replays, and --play shows a recording in the window until a click takes over.
window_pixels=$2
same_screen=$3
xdnd_drop=$4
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

# The recording names its format and pass rate first and ends with what the run made; a copy
# edited so it paints elsewhere is told apart.
[ "$(head -n 1 session.script)" = "recording 1 500" ] || fail "the recording's first line is $(head -n 1 session.script)"
tail -n 1 session.script | grep -q '^digest [0-9a-f]\{64\} [0-9a-f]\{64\}$' || fail "the recording does not end with its digest"
mkdir edited
sed '0,/^move 160 100$/s//move 160 140/' session.script >edited/session.script
cmp -s session.script edited/session.script && fail "the edit of the recording changed nothing"
(cd edited && "$program" --script session.script 2>err.txt)
[ $? -eq 6 ] || fail "an edited recording did not end with status 6"
grep -q "did not replay exactly" edited/err.txt || fail "an edited recording was not told: $(cat edited/err.txt)"
ok "the recording says what made it, and an edited one does not replay exactly"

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

# A recording replays on its own: it carries the picture the run opened and the dropped ones
# (a name with a newline among them), so its replay elsewhere, after the files changed or went,
# saves the same files. An idle stretch is one line.
mkdir own replayed && cd own || exit 1
newline_name=$(printf 'two\nlines.bas')
cp ../Title.bas Opened.bas; cp ../Exit.bas Other.bas; cp ../Title.bas "$newline_name"; cp Opened.bas before.bas
start 1 --record "$work/own/own.script" Opened.bas
click 60 200
"$xdnd_drop" "$window" 300 300 "$work/own/Other.bas" || fail "the drop of Other.bas was not taken"
click 120 200
"$xdnd_drop" "$window" 300 300 "$work/own/$newline_name" || fail "the drop of the name with a newline was not taken"
click 180 60
sleep 4 # idle: what is recorded here is time passing
click 10 10; answer y; answer Opened          # saved over the picture it opened
for _ in $(seq 50); do cmp -s Opened.bas before.bas || break; sleep 0.1; done
cmp -s Opened.bas before.bas && fail "the save over the opened picture did not happen"
at 400 400; xdotool key Escape; sleep 0.2
answer n
xdotool key space
ended 0 "the recorded run with pictures did not end"
grep -q "^idle " own.script || fail "the idle stretch is not an idle line: $(grep -E "^(clock|idle|pass)" own.script | tr "\n" " ")"
rm -f Other.bas "$newline_name"; cp before.bas "Opened.bas.first"
cp own.script ../replayed/
(cd ../replayed && "$program" --script own.script) || fail "the replay of the recording with pictures failed"
cmp -s Opened.bas ../replayed/Opened.bas || fail "the replay elsewhere saved another Opened.bas"
cd .. || exit 1
ok "a recording with an opened picture and drops replays elsewhere to the same file"

# A start that can keep no recovery copy says so in the prompt box until the first click: the
# recording carries that line, so its replay shows the same screen below the clock.
mkdir notice && cd notice || exit 1
mkdir state && echo "not a folder" >state/ravelpix
kept_state=$XDG_STATE_HOME
export XDG_STATE_HOME="$work/notice/state"
start 1 --record "$work/notice/notice.script"
export XDG_STATE_HOME="$kept_state"
at 150 120
"$window_pixels" "$window" --ppm start.ppm || fail "no capture of the window"
xdotool click 1
at 400 400; xdotool key Escape
answer n
xdotool key space
ended 0 "the run that kept no copy did not end"
grep -q '^notice "No Recovery Copy: ' notice.script || fail "the recording does not carry the start's notice"
awk '/^down/ && !shot { print "shot start.png"; shot = 1 } { print }' notice.script >replay.script
"$program" --script replay.script || fail "the replay of the start's notice failed"
"$same_screen" start.png start.ppm 0 80 639 479 >/dev/null || fail "the replay's screen before the first click differs"
cd .. || exit 1
ok "the start's notice is in the recording and its replay"

# Recording faults are told: a recording that cannot be written, one over the played script,
# --record or --play beside --script.
start 1 --record /dev/full
at 400 400; xdotool key Escape; sleep 0.2
answer n
xdotool key space
ended 1 "a recording to /dev/full did not end with status 1"
grep -q "cannot write the recording /dev/full" program.log || fail "the failing recording was not told at once"
grep -q "recording /dev/full is incomplete" program.log || fail "the end did not say the recording is incomplete"
printf 'pass\n' >same.script; ln -s same.script link.script
"$program" --play same.script --record link.script >same.log 2>&1
[ $? -eq 2 ] || fail "--record over the played script (through a link) was not refused with status 2"
[ "$(cat same.script)" = "pass" ] || fail "the played script was written over"
"$program" --script same.script --record x.script >/dev/null 2>&1
[ $? -eq 2 ] || fail "--script with --record was not refused with status 2"
[ ! -e x.script ] || fail "--script with --record created the recording"
ok "recording faults: status 1 with the reason, status 2 for a recording over the script or beside --script"

# Played in the window: the picture appears as it was painted; a click takes over and paints.
mkdir played && cd played || exit 1
# The red stroke, then a long wait.
head -n "$(($(grep -n '^move 305 235$' ../session.script | cut -d: -f1) - 1))" ../session.script >play.script
printf 'pass 100000\n' >>play.script
start 1 --play play.script
# The played stroke is on the screen to its last point, (160, 100).
for _ in $(seq 100); do [ "$("$window_pixels" "$window" 150 90)" = "170 0 0" ] && break; sleep 0.1; done
[ "$("$window_pixels" "$window" 150 90)" = "170 0 0" ] || fail "the played stroke did not appear"
click 60 200                                   # the taking-over click paints where it is
at 400 400; xdotool key Escape; sleep 0.2
answer y; answer Played
saved Played.bas "the played run did not save"
xdotool key space
ended 0 "the played run did not end"
[ "$(pixel_of Played.bas 40 70)" = "4" ] || fail "the played stroke is not in the picture"
[ "$(pixel_of Played.bas 2 170)" = "4" ] || fail "the click that took over painted nothing"
ok "a played recording can be taken over with a click"

# A recording plays at the pass rate it was made at: at 20 passes a second its first stamp comes
# 5 s after the start (room for a slow start) and its second 1 s after that.
printf 'recording 1 20\npass 100\nmove 70 50\ndown\npass\nup\npass 20\nmove 200 50\ndown\npass\nup\npass 100000\n' >slow.script
start 1 --play slow.script
for _ in $(seq 200); do [ "$("$window_pixels" "$window" 65 45)" = "255 255 255" ] && break; sleep 0.05; done
[ "$("$window_pixels" "$window" 65 45)" = "255 255 255" ] || fail "the slow recording's first stamp did not appear"
[ "$("$window_pixels" "$window" 195 45)" = "0 0 0" ] || fail "the slow recording did not play at its own pass rate"
for _ in $(seq 100); do [ "$("$window_pixels" "$window" 195 45)" = "255 255 255" ] && break; sleep 0.05; done
[ "$("$window_pixels" "$window" 195 45)" = "255 255 255" ] || fail "the slow recording's second stamp did not appear"
kill -9 "$program_pid"; wait "$program_pid" 2>/dev/null; program_pid=""
ok "a recording plays at the pass rate it names"
echo "window record test passed"
