# Shared steps of the share tests: session servers of their own on free loopback ports,
# painters in windows under Xvfb, headless watchers. Sourced with the program, share_tool and
# the tree as $1, $2 and $3 after window_lib.sh.
share_tool=$2
tree=$3
extra_pids=""

# server NAME [PORT]: a session server of its own in $work/NAME (its store, its password),
# on a free port unless told; sets port and server_pid.
server() {
    mkdir -p "$work/$1"
    : >"$work/$1/server.log"
    XDG_STATE_HOME="$work/$1/state" RAVELPIX_SHARE_PORT=${2:--1} RAVELPIX_SHARE_WEBSOCKET_PORT=-1 \
        sh "$tree/scripts/share-server.sh" >>"$work/$1/server.log" 2>&1 &
    server_pid=$!
    extra_pids="$extra_pids $server_pid"
    for _ in $(seq 200); do
        port=$(sed -n 's/.*Listening for client connections on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/$1/server.log")
        [ -n "$port" ] && grep -q "Server is ready" "$work/$1/server.log" && return
        sleep 0.05
    done
    fail "the server $1 did not start: $(cat "$work/$1/server.log")"
}
password_of() { head -n 1 "$work/$1/state/ravelpix/share-server/painter-password"; }
wait_all() { for _ in $(seq 600); do [ "$(ls "$1"/*/status 2>/dev/null | wc -l)" -ge "$2" ] && return; sleep 0.05; done; fail "watchers in $1 did not end"; }
stop() { kill -9 "$1" 2>/dev/null; while kill -0 "$1" 2>/dev/null; do sleep 0.05; done; }

# painter FOLDER URL SERVER [OPTIONS]: plays the session in a window there, with the password
# SERVER made (from its file); sets painter_pid and session.
painter() {
    mkdir -p "$1"
    folder=$1 url=$2 from=$3
    shift 3
    (cd "$folder" && RAVELPIX_SHARE_PASSWORD_FILE="$work/$from/state/ravelpix/share-server/painter-password" \
        exec "$program" --scale 1 --play "$work/painting.script" --share "$url" --record painter.script "$@" \
        >painter.log 2>&1) &
    painter_pid=$!
    extra_pids="$extra_pids $painter_pid"
    session=""
    for _ in $(seq 300); do
        session=$(sed -n 's/.*sharing session \([a-z0-9]*\);.*/\1/p' "$folder/painter.log")
        [ -n "$session" ] && return
        kill -0 "$painter_pid" 2>/dev/null || break
        sleep 0.05
    done
    fail "the painter in $folder did not share: $(cat "$folder/painter.log")"
}
# lines FILE N: waits until FILE has N lines.
lines() {
    for _ in $(seq 600); do [ -f "$1" ] && [ "$(wc -l <"$1")" -ge "$2" ] && return; sleep 0.05; done
    fail "$1 did not reach $2 lines"
}
ended() { # ended PID: waits for it and says its status
    wait "$1"
}
# watcher FOLDER URL: a headless watcher there, its status in FOLDER/status at its end.
watcher() {
    mkdir -p "$1"
    (cd "$1" && "$program" --watch "$2" --headless --end-shot end.png >watch.log 2>&1; echo $? >status) &
    extra_pids="$extra_pids $!"
}
# same_as_painter FOLDER PAINTER_FOLDER: the watcher ended as the painter's replay did.
same_as_painter() {
    [ "$(cat "$1/status" 2>/dev/null)" = 0 ] || fail "the watcher in $1 ended with $(cat "$1/status" 2>/dev/null): $(cat "$1/watch.log")"
    cmp -s "$1/end.png" "$2/reference/end.png" || fail "the watcher in $1 ended on another screen"
    cmp -s "$1/Painted.bas" "$2/Painted.bas" || fail "the watcher in $1 did not save the painter's Painted.bas"
}
# reference PAINTER_FOLDER: the painter's recording replayed headless, with its last screen.
reference() {
    mkdir -p "$1/reference"
    { cat "$1/painter.script"; echo "shot end.png"; } >"$1/reference/replay.script"
    (cd "$1/reference" && "$program" --script replay.script) || fail "the painter's recording does not replay"
    cmp -s "$1/reference/Painted.bas" "$1/Painted.bas" || fail "the replay saved another Painted.bas"
}
# The session's stream as a script: idle lines that follow each other made one, as the file has them.
joined_idle() {
    awk '$1 == "idle" && NF == 3 { if (held && $3 == each) { seconds += $2; next } if (held) print "idle", seconds, each
                                  held = 1; seconds = $2; each = $3; next }
         { if (held) print "idle", seconds, each; held = 0; print }
         END { if (held) print "idle", seconds, each }'
}

# painting_script: the played session, ending with the exit offer taken and a name typed.
painting_script() {
    sed 's/^key n enter space$/key y enter P a i n t e d enter space/' "$tree/tests/scripts/recorded_session.script" \
        >"$work/painting.script"
    grep -q "^key y enter P" "$work/painting.script" || fail "the played session no longer ends with the exit offer declined"
}
# certificates FOLDER: an authority of its own and a certificate it signed for 127.0.0.1, for
# the servers (ca.pem, server.pem, server.key).
certificates() {
    sh "$tree/scripts/share-certificates.sh" "$1" 127.0.0.1 localhost || fail "no test certificates"
}
