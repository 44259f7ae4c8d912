#!/bin/sh
# Measures shared sessions on three clustered servers on loopback, with the configuration beyond
# one machine (TLS, every session on all three): a painter's recording (the recorded session's
# body REPEATS times, at its pace) shared through server 1, WATCHERS headless watchers spread
# over the three; the time from a line written to it taken by a watcher's run, each server's
# memory and the bytes the servers sent per minute of the session.
#   sh bench/share_measure.sh BUILD [WATCHERS] [REPEATS]
set -eu
build=${1:-build}
watchers=${2:-200}
repeats=${3:-5}
tree=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
pids=""
cleanup() { for pid in $pids; do kill "$pid" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
free_port() { "$build/tests/share_tool" port; }
sh "$tree/scripts/share-certificates.sh" "$work/tls" 127.0.0.1
export RAVELPIX_SHARE_CA="$work/tls/ca.pem"
for node in 1 2 3; do eval "cluster_$node=$(free_port) client_$node=$(free_port) monitor_$node=$(free_port)"; done
for node in 1 2 3; do
    routes=""
    for other in 1 2 3; do
        [ "$other" = "$node" ] || eval "routes=\"\$routes\${routes:+, }nats-route://127.0.0.1:\$cluster_$other\""
    done
    eval "cluster=\$cluster_$node client=\$client_$node monitor=\$monitor_$node"
    mkdir -p "$work/node$node"
    XDG_STATE_HOME="$work/state" RAVELPIX_SHARE_CONFIG=cluster.conf RAVELPIX_SHARE_NODE="node$node" \
        RAVELPIX_SHARE_HOST=127.0.0.1 RAVELPIX_SHARE_PORT="$client" RAVELPIX_SHARE_WEBSOCKET_PORT=-1 \
        RAVELPIX_SHARE_CLUSTER_PORT="$cluster" RAVELPIX_SHARE_ROUTES="[$routes]" RAVELPIX_SHARE_STORE="$work/node$node/store" \
        RAVELPIX_SHARE_CERT="$work/tls/server.pem" RAVELPIX_SHARE_KEY="$work/tls/server.key" \
        sh "$tree/scripts/share-server.sh" -m "$monitor" >"$work/node$node/server.log" 2>&1 &
    pids="$pids $!"
    sleep 0.2 # the first makes the password the others read
done
varz() { curl -s "http://127.0.0.1:$1/varz" | sed -n "s/^ *\"$2\": \([0-9]*\).*/\1/p"; }
for node in 1 2 3; do
    eval "monitor=\$monitor_$node"
    for _ in $(seq 200); do [ -n "$(varz "$monitor" mem)" ] && break; sleep 0.05; done
done
# What the cluster sends with no session at all (its own heartbeats), to take from the figures.
idle_seconds=10
for node in 1 2 3; do eval "monitor=\$monitor_$node; idle_before_$node=$(varz "$monitor" out_bytes)"; done
sleep "$idle_seconds"
for node in 1 2 3; do
    eval "monitor=\$monitor_$node before=\$idle_before_$node"
    now=$(varz "$monitor" out_bytes)
    eval "idle_rate_$node=$(( (now - before) / idle_seconds )) sent_before_$node=$now"
done
session_started=$(date +%s)
RAVELPIX_SHARE_PASSWORD=$(head -n 1 "$work/state/ravelpix/share-server/painter-password") \
    "$build/bench/share_latency" "tls://127.0.0.1:$client_1" "$tree/tests/scripts/recorded_session.script" \
    "$repeats" "$watchers" "tls://127.0.0.1:$client_1" "tls://127.0.0.1:$client_2" "tls://127.0.0.1:$client_3" |
    tee "$work/latency.txt"
seconds=$(sed -n 's/^painted_seconds //p' "$work/latency.txt")
session_seconds=$(( $(date +%s) - session_started ))
for node in 1 2 3; do
    eval "monitor=\$monitor_$node before=\$sent_before_$node idle=\$idle_rate_$node"
    sent=$(( $(varz "$monitor" out_bytes) - before - idle * session_seconds ))
    echo "server $node: $(( $(varz "$monitor" mem) / 1048576 )) MB resident; sent $sent bytes for the session" \
        "(besides the cluster's own $idle bytes a second), $(awk -v b="$sent" -v s="$seconds" 'BEGIN { printf "%.0f", b * 60 / s }')" \
        "a session minute"
done
