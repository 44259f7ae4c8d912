#!/bin/sh
# Runs the program binary on scripts and checks exit statuses, messages and saved files.
program=$1
scripts=$2
convert=$3
manual=$4
convert_manual=$5
readme=$6
. "$(dirname "$0")/check_lib.sh"

# What the run paints and saves is checked pixel by pixel in ScriptRun.PaintAndSave*; here the
# program binary's exit status, and its files for the converter below.
expect "paint and save" 0 "$program" --script "$scripts/paint_and_save.script"

expect "a script that ends early" 3 "$program" --script "$scripts/ends_early.script"
check "says the script ended" grep -q "script ended" err.txt

printf 'pass\nmove 1 2 3\n' >bad.script
expect "a malformed script" 2 "$program" --script bad.script
check "names the line" grep -q "bad.script: line 2: 'move' takes 2 argument(s)" err.txt

# A recording cut inside its last line replays up to there and says so in one line.
printf 'recording 1 500\npass 3\nkey esc\npass\ntype n\nkey enter\nkey space' >cut.script
expect "a recording cut in its last line" 3 "$program" --script cut.script
check "says where, in one line" test "$(cat err.txt)" = \
    "ravelpix: cut.script: the recording is cut short inside line 7 (no line end); replayed up to there"
{ printf 'pass 3\nkey esc\npass\ntype n\nkey enter\nkey sp'; head -c 3000 /dev/zero; } >nul.script
expect "a recording that ends in NUL bytes" 3 "$program" --script nul.script
check "says so" grep -q "inside line 6 (NUL bytes); replayed up to there" err.txt
printf 'pass 3\nkey esc\npass\ntype n\nkey enter\nkey space' >by_hand.script
expect "a script written by hand without a last line end runs whole" 0 "$program" --script by_hand.script
{ printf 'pass 3\n'; head -c 30 /dev/zero; printf '\nkey esc\n'; } >nul_inside.script
expect "NUL bytes before a line end" 2 "$program" --script nul_inside.script

# A shot that cannot be written says why and takes nothing with it (libpng's file writer
# removed what the path named, a link here, the device itself for root).
ln -s /dev/full device.png
printf 'pass\nshot device.png\nkey esc\npass\ntype n\nkey enter\nkey space\n' >device_shot.script
expect "a shot to a device" 1 "$program" --script device_shot.script
check "says why" grep -qx "ravelpix: cannot write device.png: not a regular file" err.txt
check "leaves the link" test -L device.png

expect "a missing script" 2 "$program" --script missing.script
expect "an unknown option" 2 "$program" --frobnicate
check "names the option" grep -q "unknown option '--frobnicate'" err.txt
expect "a bad scale" 2 "$program" --scale zero
expect "help" 0 "$program" --help
check "help lists the options" grep -q -- "--pass-rate N" out.txt
expect "version" 0 "$program" --version
check "version is printed" grep -q "^ravelpix [0-9]" out.txt

# The companion converter.
expect "convert a saved file to PNG" 0 "$convert" Pic.bas pic.png
expect "convert it back" 0 "$convert" pic.png back.bas
check "the round trip is byte-identical" cmp -s Pic.bas back.bas
head -c 1000 Pic.bas >short.bas
expect "a cut file" 1 "$convert" short.bas x.png
check "names the line" grep -q "short.bas: line 25: expected 65 digits, found 46" err.txt
check "writes nothing" test ! -e x.png
mkdir folder.png
expect "a folder as the output" 1 "$convert" Pic.bas folder.png
check "says it is one" grep -qx "ravelpix-convert: cannot write folder.png: Is a directory" err.txt
# A picture opened at start: every kind runs; one that cannot be read stops before any window.
printf 'pass\nkey esc\npass\ntype n\nkey enter\nkey space\n' >quit.script
expect "open a title-bar save" 0 "$program" --script quit.script Cat.bas
expect "open an exit save" 0 "$program" --script quit.script Pic.bas
expect "open a converted file" 0 "$program" --script quit.script back.bas
expect "open a PNG" 0 "$program" --script quit.script pic.png
expect "open a cut file" 2 env -u DISPLAY -u WAYLAND_DISPLAY "$program" short.bas
check "names the file and the line" grep -q "short.bas: line 25: expected 65 digits, found 46" err.txt
check "opens no window" test ! -s out.txt
expect "open a missing file" 2 "$program" --script quit.script missing.bas
check "says so" grep -q "missing.bas: No such file or directory" err.txt
expect "two pictures" 2 "$program" Cat.bas Pic.bas
expect "a recording without a window" 1 env -u DISPLAY -u WAYLAND_DISPLAY "$program" --record unmade.script
check "says why" grep -q "cannot open a window" err.txt
check "leaves no recording" test ! -e unmade.script
expect "a script to play that does not parse" 2 "$program" --play bad.script
"$program" --help >help.txt
check "help shows the keys and the script words" grep -q "ctrl+shift+z.*" help.txt
check "help shows drop" grep -q "drop FILE" help.txt
expect "convert help" 0 "$convert" --help
expect "a bad header" 2 "$convert" --header middle pic.png x.bas
expect "convert version" 0 "$convert" --version
check "its version is printed" grep -q "^ravelpix-convert [0-9]" out.txt
# Files whose names look like options, after --.
cp Pic.bas ./--scale
expect "convert a file named --scale" 0 "$convert" -- --scale --fullscreen
check "to a PNG named --fullscreen" test -s ./--fullscreen
expect "open a picture named --scale" 0 "$program" --script quit.script -- --scale

# An older file that its reader may not write is never replaced, for root and for anyone else.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    chmod 755 "$work" && mkdir shared && chmod 1777 shared
    printf 'mine\r\n' >shared/Kept.bas && chmod 444 shared/Kept.bas && chown nobody shared/Kept.bas
    printf 'theirs\r\n' >shared/Root.bas && chmod 644 shared/Root.bas
    for name in Kept Root; do
        printf 'key esc\npass\ntype y\nkey enter\ntype shared/%s\nkey enter\ntype n\nkey enter\nkey space\n' "$name" \
            >"shared/$name.script"
        chmod 644 "shared/$name.script"
        expect "a read-only $name.bas, as nobody" 0 setpriv --reuid=nobody --regid=nogroup --clear-groups \
            "$program" --script "shared/$name.script"
    done
    check "the file its owner made read-only is as it was" test "$(cat shared/Kept.bas)" = "$(printf 'mine\r')"
    check "another user's file is as it was" test "$(cat shared/Root.bas)" = "$(printf 'theirs\r')"
    check "no temporary file is left" test "$(ls -A shared | grep -c '^\.')" -eq 0
fi

# --help and each program's manual page agree on every option.
for pair in "$program:$manual" "$convert:$convert_manual"; do
    tool=${pair%%:*}
    sed 's/\\//g' "${pair#*:}" >manual.txt
    for option in $("$tool" --help | grep -o -- '--[a-z-]*' | sort -u); do
        check "$(basename "$tool")(1) has $option" grep -q -- "$option" manual.txt
    done
done

# The manual page, --help and the README say the same: each in one line, every script word and
# key name, the limits of --scale and --pass-rate, and a recording that cannot be written
# among the causes of status 1; the manual page and the README what a folder is refused as.
"$program" --help | tr '\n' ' ' >help.txt
sed 's/\\//g' "$manual" | tr '\n' ' ' >page.txt
tr '\n' ' ' <"$readme" >readme.txt
sed 's/.*; 1 when//; s/; 2 for.*//' help.txt >help-1.txt
sed 's/.*\.B 1 //; s/\.B 2 .*//' page.txt >page-1.txt
grep '^| 1 |' "$readme" >readme-1.txt
for doc in help page readme; do
    for word in move down up pass key type clock idle shot drop droptext close opened dropped notice digest \
        esc enter backspace tab space hash pgup f12 ctrl+shift+ "1 to 16" 1000000; do
        check "$doc names $word" grep -q -- "$word" $doc.txt
    done
    check "$doc gives status 1 for a recording that cannot be written" grep -q "record" $doc-1.txt
done
for doc in page readme; do
    check "$doc: a folder is refused as Is a directory" grep -q '"Is a directory"' $doc.txt
done

finish
