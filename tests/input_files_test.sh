#!/bin/sh
# What the programs are given to read: files that are not regular files are refused at once,
# with the usual message and status, and nothing waits on them.
program=$1
convert=$2
. "$(dirname "$0")/check_lib.sh"

# refused NAME STATUS MESSAGE COMMAND...: ends within 10 s with STATUS and says MESSAGE.
refused() {
    name=$1 status=$2 message=$3
    shift 3
    expect "$name" "$status" timeout 10 "$@"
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
expect "a dropped FIFO does not hold up the run" 0 timeout 10 "$program" --script drop.script
check "nothing was written" test ! -e x.png

finish
