#!/bin/sh
# Whole runs of ravelpix --timelapse: the GIF it writes as an image tool reads it, and every way
# the command can be refused or fail, with the files around it left as they were.
program=$1
scripts=$2
. "$(dirname "$0")/check_lib.sh"

session="$scripts/recorded_session.script"
cp "$session" session.script

expect "a time-lapse of a recorded session" 0 "$program" --timelapse lapse.gif session.script
check "says nothing when not on a terminal" test ! -s err.txt
check "writes a GIF89a" test "$(head -c 6 lapse.gif)" = "GIF89a"
check "leaves no temporary file" test "$(ls -A | grep -c '^\.ravelpix-')" -eq 0
expect "identify reads it" 0 identify -regard-warnings lapse.gif
check "without a warning" test ! -s err.txt
check "a 640 x 480 animation" test "$(head -n 1 out.txt | grep -c 'GIF 640x480 640x480+0+0')" -eq 1
check "of many frames" test "$(wc -l <out.txt)" -gt 50
expect "its frames and delays" 0 identify -format '%T %D %w %h\n' lapse.gif
check "no frame shorter than 2 cs" test "$(awk '$1 < 2' out.txt | wc -l)" -eq 0
check "each one left in place" test "$(awk '$2 != "None"' out.txt | wc -l)" -eq 0
check "all of it under 30 s" test "$(awk '{ t += $1 } END { print t <= 3000 }' out.txt)" -eq 1
check "each of its two pauses (idle lines) one frame of 1 s" test "$(awk '$1 == 100' out.txt | wc -l)" -eq 2

expect "the canvas alone, faster" 0 "$program" --timelapse canvas.gif --speed 4 --canvas session.script
expect "identify reads that" 0 identify -regard-warnings canvas.gif
check "without a warning" test ! -s err.txt
check "a 201 x 201 animation" test "$(head -n 1 out.txt | grep -c 'GIF 201x201 201x201+0+0')" -eq 1
check "smaller than the whole screen's" test "$(wc -c <canvas.gif)" -lt "$(wc -c <lapse.gif)"

# A picture to paint on, as --script takes one.
printf 'pass 30\nmove 100 100\ndown\npass 20\nup\npass 400\nkey esc\npass\ntype n\nkey enter\nkey space\n' >on.script
"$program" --script "$scripts/paint_and_save.script" >/dev/null 2>&1
expect "on an opened picture" 0 "$program" --timelapse on.gif on.script Pic.bas
# The recorded session says it ran on Cat.bas as paint_and_save.script saves it.
expect "a recording on the picture it opened, given again" 0 "$program" --timelapse given.gif session.script Cat.bas
check "is the time-lapse the recording makes on its own" cmp -s given.gif lapse.gif
expect "a recording on another picture" 0 "$program" --timelapse other.gif session.script Pic.bas
check "shows that one" test "$(cmp -s other.gif lapse.gif; echo $?)" -eq 1
expect "a picture that cannot be read" 2 "$program" --timelapse x.gif on.script missing.bas
check "names it" grep -q "missing.bas" err.txt

expect "a script that ends early" 3 "$program" --timelapse early.gif "$scripts/ends_early.script"
check "says so" grep -q "script ended" err.txt
check "still makes the time-lapse up to there" test "$(head -c 6 early.gif)" = "GIF89a"

printf 'pass\nmove 1 2 3\n' >bad.script
expect "a script that does not parse" 2 "$program" --timelapse bad.gif bad.script
check "names the line" grep -q "bad.script: line 2: 'move' takes 2 argument(s)" err.txt
check "writes nothing" test ! -e bad.gif
expect "a missing script" 2 "$program" --timelapse missing.gif missing.script
check "writes nothing" test ! -e missing.gif

mkdir folder.gif
while IFS=: read -r output what reason; do
    expect "an output $what" 1 "$program" --timelapse "$output" session.script
    check "says why" grep -qx "ravelpix: cannot write $output: $reason" err.txt
done <<EOF
nowhere/x.gif:in no folder:No such file or directory
folder.gif:that is a folder:Is a directory
/dev/full:that is a device:not a regular file
EOF
check "the folder is as it was" test -d folder.gif
cp lapse.gif kept.gif && chmod 444 kept.gif && cp kept.gif kept.before
expect "an output its owner made read-only" 1 "$program" --timelapse kept.gif --canvas session.script
check "says why" grep -q "cannot write kept.gif: Permission denied" err.txt
check "leaves it as it was" cmp -s kept.gif kept.before
printf 'older\n' >old.gif
expect "an older file of that name" 0 "$program" --timelapse old.gif session.script
check "is replaced whole" cmp -s old.gif lapse.gif

expect "an output that is the script" 1 "$program" --timelapse session.script session.script
check "is refused" grep -q "session.script is the script" err.txt
check "the script is as it was" cmp -s session.script "$session"
ln -s session.script link.gif
expect "an output that links to the script" 1 "$program" --timelapse link.gif session.script
check "the script is as it was" cmp -s session.script "$session"
cp Pic.bas Pic.before
expect "an output that is the picture" 1 "$program" --timelapse Pic.bas on.script Pic.bas
check "is refused" grep -q "Pic.bas is the picture" err.txt
check "the picture is as it was" cmp -s Pic.bas Pic.before

# A recording goes at the pass rate it names: as fast as --pass-rate would make it.
printf 'pass 30\nmove 100 100\ndown\npass 20\nup\npass 400\nkey esc\npass\ntype n\nkey enter\nkey space\n' >plain.script
{ echo "recording 1 100"; cat plain.script; } >slow.script
expect "a recording made at 100 passes a second" 0 "$program" --timelapse slow.gif slow.script
expect "a script at --pass-rate 100" 0 "$program" --timelapse given.gif --pass-rate 100 plain.script
check "are the same film" cmp -s slow.gif given.gif
expect "the recording at --pass-rate 500" 0 "$program" --timelapse fast.gif --pass-rate 500 slow.script
expect "a script at the default pass rate" 0 "$program" --timelapse plain.gif plain.script
check "is the film of the rate given" cmp -s fast.gif plain.gif
{ echo "recording 1 0"; cat plain.script; } >unpaced.script
expect "a recording made unpaced" 2 "$program" --timelapse unpaced.gif unpaced.script
check "asks for a pass rate" grep -q "unpaced.script was recorded unpaced (pass rate 0): say how fast it went with --pass-rate N" err.txt

expect "a speed of 0" 2 "$program" --timelapse x.gif --speed 0 session.script
expect "a speed that is no number" 2 "$program" --timelapse x.gif --speed fast session.script
expect "--speed alone" 2 "$program" --speed 2 session.script
check "says what it goes with" grep -q -- "--speed and --canvas go with --timelapse" err.txt
expect "--canvas alone" 2 "$program" --canvas
expect "no script" 2 "$program" --timelapse x.gif
expect "two pictures" 2 "$program" --timelapse x.gif session.script Pic.bas Pic.bas
expect "with --script" 2 "$program" --timelapse x.gif --script session.script session.script
check "nothing written by any of them" test ! -e x.gif
expect "help tells of it" 0 "$program" --help
check "with its options" grep -q -- "--timelapse OUT.gif" out.txt

finish
