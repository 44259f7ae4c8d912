#!/bin/sh
# What the programs are given to read: files that are not regular files are refused at once,
# with the usual message and status, and nothing waits on them; no file costs more memory
# than the picture it holds.
program=$1
convert=$2
. "$(dirname "$0")/check_lib.sh"

# refused NAME STATUS MESSAGE COMMAND...: ends (within 30 s: a hang never ends; the sanitizers
# make the longest read take seconds) with STATUS and says MESSAGE.
refused() {
    name=$1 status=$2 message=$3
    shift 3
    expect "$name" "$status" timeout 30 "$@"
    check "$name: says '$message'" grep -qF -- "$message" err.txt
}

mkfifo pipe
printf 'pass\nkey esc\npass\ntype n\nkey enter\nkey space\n' >quit.script
printf 'drop %s\npass\nkey esc\npass\ntype n\nkey enter\nkey space\n' "$work/pipe" >drop.script
refused "a FIFO as the picture" 2 "ravelpix: pipe: not a regular file" "$program" --script quit.script pipe
refused "a device as the picture" 2 "ravelpix: /dev/zero: not a regular file" "$program" /dev/zero
refused "a FIFO as the script" 2 "ravelpix: cannot read script pipe: not a regular file" "$program" --script pipe
refused "a FIFO to play" 2 "ravelpix: cannot read script pipe: not a regular file" \
    env -u DISPLAY -u WAYLAND_DISPLAY "$program" --play pipe
refused "a FIFO to convert" 1 "ravelpix-convert: cannot read pipe: not a regular file" "$convert" pipe x.png
refused "a device to convert" 1 "ravelpix-convert: cannot read /dev/zero: not a regular file" "$convert" /dev/zero x.png
expect "a dropped FIFO does not hold up the run" 0 timeout 5 "$program" --script drop.script
check "nothing was written" test ! -e x.png

# frugal NAME MB STATUS MESSAGE COMMAND...: as refused, within MB megabytes of resident memory.
# Under AddressSanitizer, whose own bookkeeping passes any such limit, memory is not checked.
frugal() {
    what=$1 megabytes=$2 status=$3 message=$4
    shift 4
    refused "$what" "$status" "$message" /usr/bin/time -f %M -o rss.txt "$@"
    [ -n "${ASAN_OPTIONS:-}" ] && return
    kilobytes=$(tail -n 1 rss.txt)
    check "$what: within $megabytes MB (used $((kilobytes / 1024)) MB)" test "$kilobytes" -le $((megabytes * 1024))
}
truncate -s 100M large.bas
head -c $((16 * 1024 * 1024 - 1)) /dev/zero | tr '\0' '\n' >newlines.bas
{ printf "'"; head -c $((16 * 1024 * 1024 - 2)) /dev/zero | tr '\0' x; printf '\n'; } >comment.bas
frugal "a 100 MB file to convert" 32 1 "ravelpix-convert: large.bas: too long for an image program" \
    "$convert" large.bas x.png
frugal "16 MiB of line ends to convert" 32 1 "ravelpix-convert: newlines.bas: line 16777216: the file ends" \
    "$convert" newlines.bas x.png
frugal "a 16 MiB comment to convert" 32 1 "ravelpix-convert: comment.bas: line 2: the file ends" \
    "$convert" comment.bas x.png
frugal "a 100 MB file as the picture" 32 2 "ravelpix: large.bas: too long for an image program" \
    "$program" --script quit.script large.bas
frugal "16 MiB of line ends as the picture" 32 2 "ravelpix: newlines.bas: line 16777216: the file ends" \
    "$program" --script quit.script newlines.bas
check "nothing was converted" test ! -e x.png

# A script is read as it runs: two million lines cost no more than a few.
awk 'BEGIN { for (i = 0; i < 2000000; i++) print "move 1 1" }' >long.script
printf 'pass\nkey esc\npass\ntype y\nkey enter\ntype Long\nkey enter\nkey space\n' >>long.script
expect "a script of two million lines" 0 /usr/bin/time -f %M -o rss.txt "$program" --script long.script
check "its picture was saved" test -f Long.bas
[ -n "${ASAN_OPTIONS:-}" ] || check "it ran within 32 MB (used $(($(tail -n 1 rss.txt) / 1024)) MB)" \
    test "$(tail -n 1 rss.txt)" -le 32768
# Written by other editors: a byte-order mark, CR line ends.
printf '\357\273\277pass\rkey esc\rpass\rtype y\rkey enter\rtype Cr\rkey enter\rkey space\r' >cr.script
expect "a script with a byte-order mark and CR line ends" 0 "$program" --script cr.script
check "its picture was saved" test -f Cr.bas

# Messages show a file's control characters, never send them to the terminal.
printf 'shot \033[2J/x.png\n' >escape.script
expect "a shot into a folder that is not there" 1 "$program" --script escape.script
check "names it with the escape shown" grep -qF 'cannot write \x1b[2J/x.png' err.txt
printf 'defint a-z\nscreen\033[31m 12\n' >escape.bas
expect "an image program with an escape in it" 1 "$convert" escape.bas x.png
check "quotes it with the escape shown" grep -qF "found 'screen\x1b[31m 12'" err.txt
check "and nothing raw" test "$(tr -d -c '\033' <err.txt | wc -c)" -eq 0

finish
