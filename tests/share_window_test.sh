#!/bin/sh
# A session watched in a window, on a real session server (make share-server's script on a free
# loopback port): the watcher's screen is the painter's from its start, the painter's start
# line in the prompt box included; the person's first click takes over, and the watcher's
# connection to the server goes with it.
program=$1
window_pixels=$4
same_screen=$5
. "$(dirname "$0")/window_lib.sh" "$program"
. "$(dirname "$0")/share_lib.sh"

xvfb
server one
session=notice000001
# A painter's start, stopped there: no digest line follows.
printf '%s\n' "recording 1 500" "notice \"Sharing: ravelpix --watch nats://127.0.0.1:$port/$session\"" "pass 20" \
    "move 150 120" "pass 20" >start.script
RAVELPIX_SHARE_PASSWORD=$(password_of one) "$share_tool" stream "nats://127.0.0.1:$port" "$session" <start.script ||
    fail "the session could not be made"
{ cat start.script; echo "shot start.png"; } >replay.script
"$program" --script replay.script 2>/dev/null # status 3: the painter's run goes on
[ -f start.png ] || fail "the painter's start does not replay"

start 1 --watch "nats://127.0.0.1:$port/$session"
same=""
for _ in $(seq 100); do
    "$window_pixels" "$window" --ppm start.ppm || fail "no capture of the window"
    # Below the clock, which shows the watcher's own time.
    "$same_screen" start.png start.ppm 0 80 639 479 >/dev/null && same=yes && break
    sleep 0.05
done
[ -n "$same" ] || fail "the watcher's screen is not the painter's start: $("$same_screen" start.png start.ppm 0 80 639 479)"
ok "a window watcher shows the painter's start line, as the painter's screen did"

# connected: whether the watcher has a connection to the server.
connected() { ss -tnpH state established "( dport = :$port )" | grep -q "pid=$program_pid,"; }
connected || fail "the watcher has no connection to its server"
click 300 300
for _ in $(seq 100); do connected || break; sleep 0.05; done
connected && fail "the watcher still fetches after the person took over"
running || fail "the window went with the watcher's connection"
ok "taking over a watched session ends its connection to the server"
