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
check "all of it under 30 s, and the 2 s that the last frame is held" test "$(awk '{ t += $1 } END { print t <= 3200 }' out.txt)" -eq 1
check "the last frame held 2 s more than it stood" test "$(tail -n 1 out.txt | cut -d' ' -f1)" -ge 200
check "each of its two pauses (idle lines) one frame of 1 s" test "$(awk '$1 == 100' out.txt | wc -l)" -eq 2

expect "the canvas alone, faster" 0 "$program" --timelapse canvas.gif --speed 4 --canvas session.script
expect "identify reads that" 0 identify -regard-warnings canvas.gif
check "without a warning" test ! -s err.txt
check "a 201 x 201 animation" test "$(head -n 1 out.txt | grep -c 'GIF 201x201 201x201+0+0')" -eq 1
check "smaller than the whole screen's" test "$(wc -c <canvas.gif)" -lt "$(wc -c <lapse.gif)"

# The replay writes nothing but the GIF: the script's saves and shots go nowhere, and a file
# saved there since the recording stays as it is.
mkdir quiet && cd quiet || exit 1
printf 'older\n' >Cat.bas
expect "a script that saves and shoots" 0 "$program" --timelapse quiet.gif "$scripts/paint_and_save.script"
expect "another one" 0 "$program" --timelapse tools.gif "$scripts/all_tools.script"
check "writes only the GIFs" test "$(ls -A | grep -v -x -e out.txt -e err.txt | tr '\n' ' ')" = "Cat.bas quiet.gif tools.gif "
check "leaves the older picture as it was" test "$(cat Cat.bas)" = "older"
cd .. || exit 1

# A fill four passes before the exit offer, after the last look at the screen: the last frame
# is the finished screen all the same, as Debian's Pillow reads the GIF (python3-pil is Debian's
# python3's), held as long as asked.
printf 'pass 5\nmove 310 250\ndown\npass\nup\nmove 160 130\ndown\npass\nup\npass 3\nmove 320 218\ndown\npass\nup\npass 9\nmove 160 130\ndown\npass\nup\npass 3\nshot finished.png\nkey esc\npass\ntype n\nkey enter\nkey space\n' >fill.script
"$program" --script fill.script
last_frame() { # last_frame GIF: the frame count, the last frame's milliseconds and whether it is the shot
    /usr/bin/python3 - "$1" finished.png <<'EOF'
import sys
from PIL import Image
gif = Image.open(sys.argv[1])
gif.seek(gif.n_frames - 1)
same = gif.convert("RGB").tobytes() == Image.open(sys.argv[2]).convert("RGB").tobytes()
print(gif.n_frames, gif.info["duration"], "finished" if same else "unfinished")
EOF
}
for speed in 1 1000; do
    expect "a time-lapse of it at speed $speed" 0 "$program" --timelapse fill.gif --speed "$speed" fill.script
    check "ends on the finished screen, held 2 s" test "$(last_frame fill.gif | cut -d' ' -f2-)" = "2000 finished"
done
# At these speeds a frame's changes take in all 16 colours, leaving no index to be transparent.
for script in recorded_session all_tools web_session; do
    for speed in 4 7 16; do
        expect "a time-lapse of $script at speed $speed" 0 "$program" --timelapse all.gif --speed "$speed" "$scripts/$script.script"
    done
done
expect "held 4.5 s" 0 "$program" --timelapse fill.gif --hold 4.5 fill.script
check "ends on it for 4.5 s" test "$(last_frame fill.gif | cut -d' ' -f2-)" = "4500 finished"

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
check "says what it goes with" grep -q -- "--speed, --canvas and --hold go with --timelapse" err.txt
expect "--hold alone" 2 "$program" --hold 3 session.script
for hold in x -1 601 1.234 2. .5; do
    expect "a hold of $hold" 2 "$program" --timelapse x.gif --hold "$hold" session.script
done
check "says what it takes" grep -q -- "--hold takes seconds from 0 to 600" err.txt
expect "--canvas alone" 2 "$program" --canvas
expect "no script" 2 "$program" --timelapse x.gif
expect "two pictures" 2 "$program" --timelapse x.gif session.script Pic.bas Pic.bas
expect "with --script" 2 "$program" --timelapse x.gif --script session.script session.script
check "nothing written by any of them" test ! -e x.gif
expect "help tells of it" 0 "$program" --help
check "with its options" grep -q -- "--timelapse OUT.gif" out.txt

finish
