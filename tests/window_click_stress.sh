#!/bin/sh
# Quick clicks in many window runs while every core is kept busy, each press and its release
# sent together, at pass rates from 2 to 50 a second and at every pace between, every other run
# with the program held stopped while two clicks and a move away are made: every click must
# stamp its square. Usage: window_click_stress.sh PROGRAM QUICK_CLICKS [RUNS]
quick_clicks=$2
runs=${3:-20}
. "$(dirname "$0")/window_lib.sh"
xvfb
busy_cores
failures=0
for i in $(seq "$runs"); do
    rate=$((2 + i * 7 % 49))
    # Clicks no faster than their passes, with room for the load to bunch events: a click every
    # pass and a half at the slowest; a stopped pair, whose clicks take two passes each, every
    # four passes.
    passes=3
    [ $((i % 2)) -eq 0 ] && passes=8
    interval=$((passes * 500 / rate + 20 + i * 13 % 100))
    start 1 --pass-rate "$rate"
    points=""
    for k in 0 1 2 3 4 5 6 7 8 9; do points="$points $((60 + 20 * k)) $((30 + 40 * (i % 5)))"; done
    late=""
    [ $((i % 2)) -eq 0 ] && late="--stopped $program_pid 2 400 400"
    "$quick_clicks" "$window" "$interval" $late $points || fail "run $i: the clicks could not be made"
    at 400 400
    xdotool key Escape; sleep 0.5
    answer y
    answer "Run$i"
    saved "Run$i.bas" "run $i: the picture was not saved"
    xdotool key space
    ended 0 "run $i did not end"
    missed=""
    for k in 0 1 2 3 4 5 6 7 8 9; do
        [ "$(pixel_of "Run$i.bas" $((5 + 20 * k)) $((5 + 40 * (i % 5))))" = "F" ] || missed="$missed $k"
    done
    if [ -n "$missed" ]; then
        echo "run $i ($rate passes a second, a click every $interval ms): clicks lost:$missed"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] || fail "$failures of $runs runs lost clicks"
echo "window click stress passed: $runs runs"
