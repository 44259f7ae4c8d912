#!/bin/sh
# Seeded sessions in the real window, on an opened picture, with pictures dropped on it (one
# that cannot be read among them), recorded; then the recording played in a window and
# replayed headless, each in a folder of its own after the pictures are gone: every run saves
# the same files byte for byte, and the played run recorded again carries the same pictures.
# RAVELPIX_PLAY_SEEDS names the sessions (default "1 2 3").
window_pixels=$2
xdnd_drop=$3
convert=$4
. "$(dirname "$0")/window_lib.sh"

# The pictures: one to open, one to drop as an image program and one as a PNG.
printf 'move 60 40\ndown\npass\nmove 200 180\npass 3\nup\npass\nkey esc\npass\ntype y\nkey enter\ntype Start\nkey enter\nkey space\n' \
    >start.script
printf 'move 305 185\ndown\npass\nup\nmove 100 100\ndown\npass\nup\npass\nkey esc\npass\ntype y\nkey enter\ntype Square\nkey enter\nkey space\n' \
    >square.script
"$program" --script start.script && "$program" --script square.script || fail "the headless runs failed"
"$convert" Square.bas Square.png || fail "no PNG to drop"
printf 'not a picture\n' >Bad.bas

# session SEED: the actions of one session, a line each, drawn from the seed.
session() {
    awk -v seed="$1" 'BEGIN {
        srand(seed)
        split("305 185 305 202 305 219 305 236 305 253 322 185 322 202 322 219 322 236 322 253", tool)
        split("Square.bas Square.png Bad.bas", picture)
        first = int(rand() * 3)
        for (i = 0; i < 12; i++) {
            kind = int(rand() * 4)
            if (i % 4 == 1) print "drop", picture[(first + int(i / 4)) % 3 + 1]
            if (kind == 0) { t = int(rand() * 10) * 2; print "click", tool[t + 1], tool[t + 2] }
            else if (kind == 1) print "click", 55 + 15 * int(rand() * 8), 255 + 15 * int(rand() * 2)
            else {
                line = "stroke"
                for (p = int(rand() * 3) + 2; p > 0; p--) line = line " " 60 + int(rand() * 180) " " 30 + int(rand() * 180)
                print line
            }
            if (i == 6) print "save"
        }
    }'
}

xvfb
for seed in ${RAVELPIX_PLAY_SEEDS:-1 2 3}; do
    mkdir "$seed" && cd "$seed" || exit 1
    cp ../Start.bas ../Square.bas ../Square.png ../Bad.bas .
    start 1 --record "$work/$seed/session.script" Start.bas
    session "$seed" >actions
    while read -r action a b c d e f g h; do
        case $action in
            click) click "$a" "$b" ;;
            stroke) stroke $a $b $c $d $e $f $g $h ;;
            drop) "$xdnd_drop" "$window" 300 300 "$work/$seed/$a" || fail "seed $seed: the drop of $a was not taken" ;;
            save) click 10 10; answer y; answer Title
                  saved Title.bas "seed $seed: the title-bar save did not write Title.bas" ;;
        esac
    done <actions
    at 400 400; xdotool key Escape
    answer y; answer Exit
    saved Exit.bas "seed $seed: the exit save did not write Exit.bas"
    xdotool key space
    ended 0 "seed $seed: the recorded run did not end"
    grep -q '^opened ' session.script || fail "seed $seed: the recording has no opened picture"
    drops=$(grep -c '^dropped ' session.script)

    # Played and replayed where none of the pictures are.
    mkdir played replayed
    cp session.script played/ && cp session.script replayed/
    cd played || exit 1
    start 1 --play session.script --record again.script
    # As long as the session took.
    for _ in $(seq 600); do running || break; sleep 0.1; done
    ended 0 "seed $seed: the played run did not end"
    [ "$(grep '^dropped ' again.script)" = "$(grep '^dropped ' session.script)" ] ||
        fail "seed $seed: the played run recorded other pictures"
    cd ../replayed || exit 1
    "$program" --script session.script || fail "seed $seed: the headless replay failed"
    cd .. || exit 1
    for file in Title.bas Exit.bas; do
        cmp -s "$file" "played/$file" || fail "seed $seed: the played run saved another $file"
        cmp -s "$file" "replayed/$file" || fail "seed $seed: the headless replay saved another $file"
    done
    ok "seed $seed: $(wc -l <actions) actions, $drops drops: --play and --script save what the window saved"
    cd "$work" || exit 1
done
# A recording cut short plays up to its last whole line, says so at once, and the person goes
# on from there; the run ends with the status of a replay cut short.
mkdir cut && cd cut || exit 1
{ head -n 40 "$work/1/session.script"; printf 'move 3'; } >cut.script
start 1 --play cut.script
for _ in $(seq 300); do grep -q "cut short" "$work/program.log" && break; sleep 0.1; done
[ "$(cat "$work/program.log")" = \
    "ravelpix: cut.script: the recording is cut short inside line 41 (no line end); replayed up to there" ] ||
    fail "the cut was not said in one line once the recording ran out"
click 150 150
at 400 400; xdotool key Escape
answer n
xdotool key space
ended 3 "the run on a cut recording did not end with status 3"
ok "a recording cut short plays up to there, says so and ends with status 3"
cd "$work" || exit 1
echo "window play test passed"
