#!/bin/sh
# The configuration beyond one machine, on loopback ports: three servers in a cluster, clients
# and routes on TLS (an authority made for the test), every session kept on all three. A
# painter shares through one of them, watchers watch through the others; one server is
# killed mid-session, and every watcher still ends with the painter's file and last screen.
program=$1
window_pixels=""
. "$(dirname "$0")/window_lib.sh" "$program"
. "$(dirname "$0")/share_lib.sh"

xvfb
painting_script
certificates "$work/tls"
export RAVELPIX_SHARE_CA="$work/tls/ca.pem"
for node in 1 2 3; do
    eval "cluster_port_$node=$("$share_tool" port)"
done
# node N: server N of the three; sets its port (port_N) and pid (pid_N).
node() {
    routes=""
    for other in 1 2 3; do
        [ "$other" = "$1" ] && continue
        eval "routes=\"\$routes\${routes:+, }nats-route://127.0.0.1:\$cluster_port_$other\""
    done
    mkdir -p "$work/node$1"
    eval "cluster_port=\$cluster_port_$1"
    XDG_STATE_HOME="$work/cluster/state" RAVELPIX_SHARE_CONFIG=cluster.conf RAVELPIX_SHARE_NODE="node$1" \
        RAVELPIX_SHARE_HOST=127.0.0.1 RAVELPIX_SHARE_PORT=-1 RAVELPIX_SHARE_WEBSOCKET_PORT=-1 \
        RAVELPIX_SHARE_CLUSTER_PORT="$cluster_port" RAVELPIX_SHARE_ROUTES="[$routes]" \
        RAVELPIX_SHARE_STORE="$work/node$1/store" RAVELPIX_SHARE_CERT="$work/tls/server.pem" \
        RAVELPIX_SHARE_KEY="$work/tls/server.key" sh "$tree/scripts/share-server.sh" >"$work/node$1/server.log" 2>&1 &
    eval "pid_$1=$!"
    extra_pids="$extra_pids $!"
}
node 1
node 2
node 3
for node in 1 2 3; do
    for _ in $(seq 200); do
        found=$(sed -n 's/.*Listening for client connections on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/node$node/server.log")
        [ -n "$found" ] && break
        sleep 0.05
    done
    [ -n "$found" ] || fail "server $node did not start: $(cat "$work/node$node/server.log")"
    eval "port_$node=$found"
done

# The painter on server 1 makes its stream as soon as the cluster has formed.
painter "$work/a" "tls://127.0.0.1:$port_1" cluster --pass-rate 1000
a_pid=$painter_pid
lines "$work/a/painter.script" 10
for i in 1 2 3; do watcher "$work/a/two$i" "tls://127.0.0.1:$port_2/$session"; done
for i in 1 2 3; do watcher "$work/a/three$i" "tls://127.0.0.1:$port_3/$session"; done
lines "$work/a/painter.script" 40
for _ in $(seq 200); do # the stream is made once the cluster has formed
    replicas=$(RAVELPIX_SHARE_PASSWORD=$(password_of cluster) "$share_tool" replicas "tls://127.0.0.1:$port_3" "$session" 2>&1)
    [ "$replicas" = 3 ] && break
    sleep 0.05
done
[ "$replicas" = 3 ] || fail "the session is kept on $replicas servers, not on all three"
stop "$pid_2"
ended "$a_pid" || fail "the painter ended with status $?: $(cat "$work/a/painter.log")"
for i in 1 2; do watcher "$work/a/late$i" "tls://127.0.0.1:$port_1/$session"; done
for i in 1 2; do watcher "$work/a/later$i" "tls://127.0.0.1:$port_3/$session"; done
wait_all "$work/a" 10
reference "$work/a"
for folder in "$work"/a/two* "$work"/a/three* "$work"/a/late*; do same_as_painter "$folder" "$work/a"; done
ok "three servers on TLS keep a session on all three; with one killed mid-session, 10 watchers end as the painter did"
