#!/bin/sh
# What a window watching a session costs while it waits for the painter's next line: a session
# server of its own on a free loopback port, a session whose painter has stopped, a window
# watcher of it under Xvfb; its CPU time (the process's own) over SECONDS and how often its
# window's thread woke.
# Usage: watch_idle_measure.sh BUILD_DIR [SECONDS]   (default 30 s)
set -u
build=$1
seconds=${2:-30}
tree=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
server=""
program=""
trap 'kill $program $server $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
XDG_STATE_HOME="$work/state" RAVELPIX_SHARE_PORT=-1 RAVELPIX_SHARE_WEBSOCKET_PORT=-1 \
    sh "$tree/scripts/share-server.sh" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 200); do grep -q "Server is ready" "$work/server.log" && break; sleep 0.05; done
port=$(sed -n 's/.*client connections on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/server.log")
printf '%s\n' "recording 1 500" "pass 20" "move 150 120" "pass 20" |
    RAVELPIX_SHARE_PASSWORD=$(head -n 1 "$work/state/ravelpix/share-server/painter-password") \
    "$build/tests/share_tool" stream "nats://127.0.0.1:$port" idlesession0
XDG_STATE_HOME="$work/state" "$build/ravelpix" --scale 1 --watch "nats://127.0.0.1:$port/idlesession0" >/dev/null 2>&1 &
program=$!
timeout 10 xdotool search --sync --name '^ravelpix$' >/dev/null
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$program/stat"; }
wakes() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$program/task/$program/status"; }
before=$(ticks) woke_before=$(wakes)
sleep "$seconds"
after=$(ticks) woke_after=$(wakes)
hz=$(getconf CLK_TCK)
echo "a window watcher waiting for a line: $((after - before)) CPU ticks of 1/$hz s in $seconds s" \
    "= $(echo "scale=2; ($after - $before) * 100 / $hz / $seconds" | bc -l) % of one core;" \
    "its window's thread woke $(( (woke_after - woke_before) / seconds )) times a second"
