#!/bin/sh
# Shared sessions on real servers (make share-server's script and configuration, on free
# loopback ports): painters play tests/scripts/recorded_session.script (saving a picture at
# its end) with --share in windows under Xvfb; 20 headless watchers, some joining while the
# painter paints and some after it ended, each end with the painter's saved file and last
# screen byte for byte, while the server is killed and restarted mid-session. A painter cut off
# from its server for 10 s loses nothing and sends each line once. The server refuses what a
# watcher publishes; lines a painter's credentials publish that do not parse end the watchers
# with status 2 and the line.
program=$1
tcp_cut=$4
window_pixels=""
. "$(dirname "$0")/window_lib.sh" "$program"
. "$(dirname "$0")/share_lib.sh"

xvfb
painting_script

# A painter, 20 watchers, and the server killed and restarted mid-session.
server one
one=$port
one_pid=$server_pid
painter "$work/a" "nats://127.0.0.1:$one" one
a_pid=$painter_pid
lines "$work/a/painter.script" 5
for i in 1 2 3 4 5; do watcher "$work/a/early$i" "nats://127.0.0.1:$one/$session"; done
lines "$work/a/painter.script" 30
stop "$one_pid"
lines "$work/a/painter.script" 50 # painted meanwhile
server one "$one"
for i in 1 2 3 4 5; do watcher "$work/a/during$i" "nats://127.0.0.1:$one/$session"; done
ended "$a_pid" || fail "the painter ended with status $?: $(cat "$work/a/painter.log")"
for i in $(seq 10); do watcher "$work/a/late$i" "nats://127.0.0.1:$one/$session"; done
wait_all "$work/a" 20
reference "$work/a"
for folder in "$work"/a/early* "$work"/a/during* "$work"/a/late*; do same_as_painter "$folder" "$work/a"; done
ok "20 watchers end with the painter's file and screen, the server killed and restarted mid-session"

# A painter cut off from its server for 10 s.
server two
two=$port
"$tcp_cut" "$two" >"$work/cut.port" &
cut_pid=$!
extra_pids="$extra_pids $cut_pid"
lines "$work/cut.port" 1
painter "$work/b" "nats://127.0.0.1:$(cat "$work/cut.port")" two
b_pid=$painter_pid
lines "$work/b/painter.script" 20
watcher "$work/b/before" "nats://127.0.0.1:$two/$session"
kill -USR1 "$cut_pid"
sleep 10 # the cut-off itself
kill -USR2 "$cut_pid"
ended "$b_pid" || fail "the cut-off painter ended with status $?: $(cat "$work/b/painter.log")"
watcher "$work/b/after" "nats://127.0.0.1:$two/$session"
wait_all "$work/b" 2
reference "$work/b"
same_as_painter "$work/b/before" "$work/b"
same_as_painter "$work/b/after" "$work/b"
"$share_tool" dump "nats://127.0.0.1:$two" "$session" | joined_idle | tr -s ' ' >"$work/b/stream.script"
joined_idle <"$work/b/painter.script" | tr -s ' ' | cmp -s - "$work/b/stream.script" ||
    fail "the cut-off painter's stream is not its recording, each line once: $(joined_idle <"$work/b/painter.script" | tr -s ' ' | diff - "$work/b/stream.script" | head)"
grep -q "is back" "$work/b/painter.log" || fail "the cut-off painter did not say its server is back: $(cat "$work/b/painter.log")"
ok "a painter cut off for 10 s sends every line once, in order, when its server is back"

# Whatever folder a painter saves in, its watchers save in their current folder only.
mkdir -p "$work/c/painter" "$work/c/watchers/one"
printf 'recording 1 500\nmove 100 100\npass 5\nkey esc\npass\nkey y enter\ntype ../escape\nkey enter space\n' >"$work/c/escape.script"
(cd "$work/c/painter" && RAVELPIX_SHARE_PASSWORD=$(password_of two) "$program" --scale 1 --play ../escape.script \
    --share "nats://127.0.0.1:$two" >painter.log 2>&1) || fail "the painter saving elsewhere failed: $(cat "$work/c/painter/painter.log")"
session=$(sed -n 's/.*sharing session \([a-z0-9]*\);.*/\1/p' "$work/c/painter/painter.log")
[ -f "$work/c/escape.bas" ] || fail "the painter did not save ../escape.bas"
(cd "$work/c/watchers/one" && "$program" --watch "nats://127.0.0.1:$two/$session" --headless >watch.log 2>&1) ||
    fail "the watcher of a painter saving elsewhere ended with $?: $(cat "$work/c/watchers/one/watch.log")"
[ -e "$work/c/watchers/escape.bas" ] && fail "a watcher saved outside its folder"
cmp -s "$work/c/escape.bas" "$work/c/watchers/one/escape.bas" || fail "the watcher did not save escape.bas in its folder"
ok "a watcher saves what the painter saved elsewhere in its own folder only"

# Watchers can only read: whatever they publish, the server refuses.
for subject in "ravelpix.line.$session" "ravelpix.live.$session" "\$JS.API.STREAM.CREATE.RAVELPIX_x" \
    "\$JS.API.CONSUMER.CREATE.RAVELPIX_$session" "\$JS.API.STREAM.DELETE.RAVELPIX_$session"; do
    said=$("$share_tool" publish "nats://127.0.0.1:$two" "$subject" "pass 1")
    [ $? -eq 3 ] || fail "a watcher's publish to $subject was not refused"
    echo "$said" | grep -qi "permissions violation" || fail "the refusal of $subject does not say why: $said"
done
RAVELPIX_SHARE_PASSWORD=$(password_of two) "$share_tool" publish "nats://127.0.0.1:$two" "ravelpix.line.x" "pass 1" ||
    fail "a painter's publish was refused"
ok "the server refuses every publish of a watcher"

# Lines that do not parse, published with a painter's credentials: the watchers end with status
# 2 and the line, and no end shot.
check_bad() { # check_bad NAME "MESSAGE" LINES...
    name=$1 message=$2
    shift 2
    RAVELPIX_SHARE_PASSWORD=$(password_of two) "$share_tool" stream "nats://127.0.0.1:$two" "$name" "$@" ||
        fail "the stream $name could not be made"
    mkdir -p "$work/bad/$name"
    (cd "$work/bad/$name" && "$program" --watch "nats://127.0.0.1:$two/$name" --headless --end-shot end.png >watch.log 2>&1)
    status=$?
    [ "$status" -eq 2 ] || fail "the stream $name ended the watch with status $status: $(cat "$work/bad/$name/watch.log")"
    grep -qF "$message" "$work/bad/$name/watch.log" || fail "the stream $name's message does not say '$message': $(cat "$work/bad/$name/watch.log")"
    [ -e "$work/bad/$name/end.png" ] && fail "the stream $name left an end shot"
}
check_bad badline00000 "/badline00000: line 3: unknown command 'paint'" "recording 1 500" "pass 2" "paint 3 4" "pass 1"
check_bad nofirstline0 "line 1: this is no recording" "pass 2" "recording 1 500"
check_bad twolines0000 "line 2: a message of the session holds more than one line" "recording 1 500" "pass 1
move 3 4"
check_bad newformat000 "line 1: a recording of format 9" "recording 9 500" "pass 1"
{ echo "recording 1 500"; printf 'type '; head -c 1100000 /dev/zero | tr '\0' a; echo; } >"$work/long.script"
check_bad toolong00000 "line 2: " <"$work/long.script"
ok "lines that do not parse end the watch with status 2 and their line"

# A session name is checked before anything connects.
for address in "nats://127.0.0.1:1/x" "nats://127.0.0.1:1/ABCDEFGHIJKL" "nats://127.0.0.1:1/abc.def.ghij" \
    "nats://painter:secret@127.0.0.1:1"; do
    said=$("$program" --watch "$address" --headless 2>&1)
    [ $? -eq 2 ] || fail "--watch $address was not refused as a bad option"
done
said=$("$program" --share "nats://painter:secret@127.0.0.1:$two" 2>&1)
[ $? -eq 2 ] && echo "$said" | grep -q "RAVELPIX_SHARE_PASSWORD" || fail "a password in the address was not refused: $said"
ok "bad session names and passwords in addresses are refused before anything connects"
