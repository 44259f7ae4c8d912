# Shared steps of the real-window tests: an Xvfb display of their own, the program in a window
# on it, xdotool as the person at the keyboard and the mouse. Sourced with the program as $1.
set -u
. "$(dirname "$0")/canvas_pixels.sh"
program=$1
work=$(mktemp -d)
xvfb_pid=""
program_pid=""
extra_pids=""
cleanup() {
    [ -n "$program_pid" ] && kill -9 "$program_pid" 2>/dev/null
    for pid in $extra_pids; do kill "$pid" 2>/dev/null; done
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$work/program.log" ] && sed 's/^/  program: /' "$work/program.log"; exit 1; }
ok() { echo "ok   $*"; }

# The window's pixels are read by the test program beside this script's callers.
window_pixels=${RAVELPIX_WINDOW_PIXELS:-$window_pixels}

# Recovery files of these runs go to the test's own folder.
export XDG_STATE_HOME="$work/state"

# xvfb [DEPTH]: a display of its own, 1600 x 1200, 24 bits unless told. Xvfb picks a free
# display number itself, so tests started together never share one; RAVELPIX_TEST_DISPLAYS
# ("95 96") names the numbers to take instead, in turn, for tests run one at a time.
xvfb_turn=0
xvfb() {
    rm -f "$work/display"
    if [ -n "${RAVELPIX_TEST_DISPLAYS:-}" ]; then
        number=$(echo "$RAVELPIX_TEST_DISPLAYS" | awk -v turn="$xvfb_turn" '{ print $(turn % NF + 1) }')
        xvfb_turn=$((xvfb_turn + 1))
        # The server of the test before may still be going away.
        for _ in $(seq 100); do [ -e "/tmp/.X$number-lock" ] || break; sleep 0.05; done
        Xvfb ":$number" -screen 0 "1600x1200x${1:-24}" -nolisten tcp >"$work/xvfb.log" 2>&1 &
        echo "$number" >"$work/display"
    else
        Xvfb -displayfd 3 -screen 0 "1600x1200x${1:-24}" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    fi
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$work/display")"
    for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && return; sleep 0.1; done
    fail "Xvfb did not answer"
}

# start SCALE [OPTIONS...]: the program in its window; sets program_pid, window and scale.
start() {
    scale=$1
    shift
    "$program" --scale "$scale" "$@" >"$work/program.log" 2>&1 &
    program_pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^ravelpix$' | head -n 1)
    [ -n "$window" ] || fail "the window did not appear"
    shown || fail "the window showed no picture"
}

# shown: waits up to 5 s for the window to show the screen (its middle is the screen's grey
# at (320, 240), at every scale and in full screen; near it on a 16-bit display).
shown() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    for _ in $(seq 100); do
        "$window_pixels" "$window" $((WIDTH / 2)) $((HEIGHT / 2)) |
            awk '{ for (i = 1; i <= 3; i++) if ($i < 162 || $i > 178) exit 1 }' && return 0
        sleep 0.05
    done
    return 1
}

# Screen pixel (x, y) is the middle of window pixels (scale x, scale y) and onwards.
at() { xdotool mousemove --window "$window" $(( $1 * scale + scale / 2 )) $(( $2 * scale + scale / 2 )); sleep 0.05; }
click() { at "$1" "$2"; xdotool mousedown 1; sleep 0.1; xdotool mouseup 1; sleep 0.1; }
stroke() { # stroke X1 Y1 X2 Y2 ...: the left button held along the points
    at "$1" "$2"; xdotool mousedown 1; sleep 0.1; shift 2
    while [ $# -ge 2 ]; do at "$1" "$2"; shift 2; done
    xdotool mouseup 1; sleep 0.1
}
answer() { xdotool type --delay 50 "$1"; xdotool key Return; sleep 0.1; }

# saved FILE WHY: waits for the program to write FILE.
saved() {
    for _ in $(seq 50); do [ -f "$1" ] && return; sleep 0.1; done
    fail "$2"
}
# ended STATUS WHY: waits up to 5 s for the program to end, which it must do with STATUS.
ended() {
    for _ in $(seq 50); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$program_pid" 2>/dev/null && fail "$2"
    wait "$program_pid"
    status=$?
    program_pid=""
    [ "$status" -eq "$1" ] || fail "$2: exit status $status, expected $1"
}
running() { kill -0 "$program_pid" 2>/dev/null; }

expect_pixel() { # expect_pixel FILE X Y DIGIT
    got=$(pixel_of "$1" "$2" "$3")
    [ "$got" = "$4" ] || fail "$1: canvas ($2,$3) is $got, expected $4"
}
recovery_file() { ls "$XDG_STATE_HOME"/ravelpix/recovery-*.bas 2>/dev/null | head -n 1; }

# one_click_picture: expected.bas, the canvas that one click with the default square at screen
# (150, 120) paints, as an exit save writes it; paint makes that click in the window.
one_click_picture() {
    printf 'move 150 120\ndown\npass\nup\npass\nkey esc\npass\ntype y\nkey enter\ntype expected\nkey enter\nkey space\n' \
        >expected.script
    "$program" --script expected.script || fail "the headless run failed"
}
paint() { click 150 120; at 400 400; }

# busy_cores: every core kept busy until the test ends, or until idle_cores.
busy_pids=""
busy_cores() {
    for _ in $(seq "$(nproc)"); do
        sh -c 'while :; do :; done' &
        busy_pids="$busy_pids $!"
    done
    extra_pids="$extra_pids $busy_pids"
}
idle_cores() { kill $busy_pids 2>/dev/null; busy_pids=""; }

cd "$work" || exit 1
