#!/bin/sh
# Many short window runs while every core is kept busy, each ended as a person ends one: a key
# at the farewell. Every one must exit with status 0.
# Usage: window_end_stress.sh PROGRAM [RUNS]
runs=${2:-200}
. "$(dirname "$0")/window_lib.sh"
xvfb
busy_cores
failures=0
for i in $(seq "$runs"); do
    "$program" --scale 1 >"$work/program.log" 2>&1 &
    program_pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^ravelpix$' | head -n 1)
    if [ -z "$window" ]; then
        if kill -0 "$program_pid" 2>/dev/null; then echo "run $i: no window within 30 s"; else echo "run $i: ended at once"; fi
        sed 's/^/  /' "$work/program.log"
        failures=$((failures + 1)); kill -9 "$program_pid" 2>/dev/null; continue
    fi
    # Half the runs end by keys alone, half after a click on the canvas.
    xdotool mousemove --window "$window" 150 120
    [ $((i % 2)) -eq 0 ] && xdotool mousedown 1 mouseup 1
    xdotool key Escape
    sleep 0.2
    xdotool type n; xdotool key Return
    sleep 0.1
    xdotool key space
    for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$program_pid" 2>/dev/null; then
        echo "run $i: did not end"; kill -9 "$program_pid"; failures=$((failures + 1))
    fi
    wait "$program_pid"
    status=$?
    program_pid=""
    if [ "$status" -ne 0 ]; then
        echo "run $i: exit status $status"; sed 's/^/  /' "$work/program.log"; failures=$((failures + 1))
    fi
done
echo "$runs runs under load on $(nproc) cores, $failures failed"
[ "$failures" -eq 0 ]
