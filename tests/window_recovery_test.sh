#!/bin/sh
# The recovery copy in the real window on a bad day: a folder that cannot hold it, a variable
# that names no folder, a disk that fills up, two windows at once, a copy removed under a
# running window, the leftovers of many killed runs. The end always says what the file holds.
window_pixels=$2
. "$(dirname "$0")/window_lib.sh"

one_click_picture
# waits_for FILE WHY: the copy is written within a few seconds of a change.
waits_for() {
    for _ in $(seq 80); do [ -s "$1" ] && return; sleep 0.1; done
    fail "$2"
}
said() { grep -q "$1" program.log || fail "$2"; }
# The prompt box's first line: a pixel of the first letter's stroke, neither the box's
# colour nor the black under text.
prompt_box_shows_text() {
    shown=$("$window_pixels" "$window" 17 312)
    [ "$shown" != "$plain_box" ] && [ "$shown" != "0 0 0" ]
}
state=$XDG_STATE_HOME

xvfb
start 1
plain_box=$("$window_pixels" "$window" 17 312)
kill -9 "$program_pid"; wait "$program_pid" 2>/dev/null; program_pid=""

# A file where the folder should be.
rm -rf "$state"; mkdir -p "$state"
echo "not a folder" >"$state/ravelpix"
start 1
said "no recovery copy can be kept in $state/ravelpix: Not a directory" "the unusable folder was not named at start"
prompt_box_shows_text || fail "the prompt box does not show that no copy can be kept"
paint
prompt_box_shows_text && fail "the line in the prompt box did not go at the first press"
kill -HUP "$program_pid"
ended 5 "a hangup with no copy kept"
said "no copy could be kept: Not a directory" "the end did not say that nothing was kept"
grep -q "unsaved picture is in" program.log && fail "the end named a file that holds nothing"
rm -f "$state/ravelpix"
ok "a folder that cannot be used is said at start, in the window too, and the end says so: status 5"

# A folder the user may not write: tried as another user where the test runs as root.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    rm -rf "$state"; mkdir -p "$state/ravelpix"
    chmod 711 "$work"; chmod 755 "$state" "$state/ravelpix"
    setpriv --reuid=65534 --regid=65534 --clear-groups "$program" --scale 1 >program.log 2>&1 &
    program_pid=$!
    window=$(timeout 10 xdotool search --sync --onlyvisible --pid "$program_pid" | head -n 1)
    [ -n "$window" ] || fail "the window of another user did not appear"
    sleep 0.5
    said "no recovery copy can be kept in $state/ravelpix: Permission denied" "a folder the user may not write"
    paint
    kill -HUP "$program_pid"
    ended 5 "a hangup with no copy kept in a folder the user may not write"
    said "no copy could be kept: Permission denied" "the end in a folder the user may not write"
    chmod 700 "$work"
    ok "a folder the user may not write is said at start and at the end: status 5"
else
    echo "skip a folder the user may not write: the test does not run as root"
fi

# The base directory rules: a relative or empty path is no path.
mkdir home
for case in "unset" "empty" "relative"; do
    case $case in
    unset) unset HOME ;;
    empty) export HOME="" ;;
    relative) export HOME="home" ;;
    esac
    export XDG_STATE_HOME="state-relative"
    start 1
    said "no recovery copy can be kept: XDG_STATE_HOME and HOME name no absolute folder" "HOME $case: not said"
    kill -9 "$program_pid"; wait "$program_pid" 2>/dev/null; program_pid=""
done
export HOME="$work/home"
start 1
paint
for _ in $(seq 80); do [ -n "$(ls "$HOME"/.local/state/ravelpix/recovery-*.bas 2>/dev/null)" ] && break; sleep 0.1; done
copy=$(ls "$HOME"/.local/state/ravelpix/recovery-*.bas 2>/dev/null | head -n 1)
[ -n "$copy" ] || fail "with a relative XDG_STATE_HOME the copy did not go under HOME"
[ -e state-relative ] && fail "a relative XDG_STATE_HOME was used"
[ "$(stat -c %a "$HOME/.local/state/ravelpix")" = 700 ] || fail "the folder is not 0700"
[ "$(stat -c %a "$copy")" = 600 ] || fail "the copy is not 0600"
kill -HUP "$program_pid"
ended 4 "a hangup with the copy kept"
cmp -s "$copy" expected.bas || fail "the copy under HOME is not the canvas"
export XDG_STATE_HOME="$state"
ok "XDG_STATE_HOME and HOME as the base directory rules take them; the copy 0600 in a 0700 folder"

# A disk that fills up: after a first copy, and before the start.
full="$work/full"
mkdir "$full"
if mount -t tmpfs -o size=256k tmpfs "$full" 2>/dev/null; then
    trap 'umount "$full" 2>/dev/null; cleanup' EXIT
    export XDG_STATE_HOME="$full"
    start 1
    paint
    for _ in $(seq 80); do [ -n "$(recovery_file)" ] && break; sleep 0.1; done
    copy=$(recovery_file)
    [ -n "$copy" ] || fail "no first copy on the small disk"
    waits_for "$copy" "no first copy on the small disk"
    dd if=/dev/zero of="$full/filler" bs=1k 2>/dev/null
    click 100 60; at 400 400
    for _ in $(seq 80); do grep -q "could not be written" program.log && break; sleep 0.1; done
    said "the recovery copy $copy could not be written: No space left on device" "a failing write was not said"
    click 200 200; at 400 400
    kill -HUP "$program_pid"
    ended 5 "a hangup with a stale copy"
    [ "$(grep -c "could not be written" program.log)" -eq 1 ] || fail "a failing write was said more than once"
    said "the copy in $copy is from [0-2][0-9]:[0-5][0-9]:[0-5][0-9]; the changes after that are lost" \
        "the end did not say how old the copy is"
    grep -q "unsaved picture is in" program.log && fail "the end named a stale copy as the picture"
    cmp -s "$copy" expected.bas || fail "the stale copy is not the first picture"
    rm -f "$full"/ravelpix/*
    ok "a disk that fills after a first copy: said once, and the end gives the copy's time: status 5"

    start 1
    said "no recovery copy can be kept in $full/ravelpix: No space left on device" "a full disk was not said at start"
    paint
    kill -9 "$xvfb_pid"; xvfb_pid=""
    ended 5 "a lost display on a full disk"
    said "no copy could be kept: No space left on device" "the end on a full disk did not say that nothing was kept"
    export XDG_STATE_HOME="$state"
    xvfb
    ok "a disk full at start is said at start, and a lost display says nothing was kept: status 5"
else
    echo "skip a full disk: no tmpfs can be mounted here"
fi

# Two windows: the second does not take the first's copy for a leftover; the first writes its
# copy again when it is removed.
rm -rf "$state"
start 1
paint
for _ in $(seq 80); do [ -n "$(recovery_file)" ] && break; sleep 0.1; done
copy=$(recovery_file)
[ -n "$copy" ] || fail "the first window wrote no copy"
"$program" --scale 1 >second.log 2>&1 &
second=$!
extra_pids="$second"
timeout 10 xdotool search --sync --onlyvisible --pid "$second" >/dev/null || fail "the second window did not appear"
grep -q "earlier runs" second.log && fail "the second window offers the first one's copy: $(cat second.log)"
kill -9 "$second"; wait "$second" 2>/dev/null
rm "$copy"
waits_for "$copy" "the removed copy was not written again"
kill -HUP "$program_pid"
ended 4 "a hangup after the copy was written again"
said "the unsaved picture is in $copy" "the end did not name the copy"
cmp -s "$copy" expected.bas || fail "the copy written again is not the canvas"
ok "a running window's copy is its own: not listed by a second one, written again when removed"

# The exit offer answered neither with a save nor a no ("Y", nothing): the copy stays, holding
# the canvas at once, and the end says where it is; a no removes it.
for answer in Y "" n; do
    rm -rf "$state"
    start 1
    paint
    xdotool key Escape
    answer "$answer"
    xdotool key space
    ended 0 "the run answered '$answer' did not end"
    copy=$(recovery_file)
    if [ "$answer" = n ]; then
        [ -z "$copy" ] || fail "the copy stayed after a no"
        [ -s program.log ] && fail "the end after a no said: $(cat program.log)"
    else
        [ -n "$copy" ] || fail "the answer '$answer' lost the picture"
        cmp -s "$copy" expected.bas || fail "the copy kept after '$answer' is not the canvas"
        said "the picture was not saved; it is in $copy" "the end after '$answer' did not say where the picture is"
    fi
done
ok "an exit offer answered Y or with nothing keeps the copy and says where; a no removes it"

# The leftovers of many killed runs: the notice names the newest few; the temporary files of
# saves killed midway go at the next start, those of running programs stay.
rm -rf "$state"; mkdir -p "$state/ravelpix"
for day in $(seq 10 59); do cp expected.bas "$state/ravelpix/recovery-202611${day}-120000-1.bas"; done
sh -c 'exit 0' & ended_pid=$!; wait "$ended_pid"
echo x >".ravelpix-$ended_pid-abc123"
echo x >"$state/ravelpix/.ravelpix-$ended_pid-abc123"
echo x >".ravelpix-$$-abc123"
start 1
said "recovery-20261159-120000-1.bas" "the newest copy was not named"
grep -q "recovery-20261110-120000-1.bas" program.log && fail "the oldest of 50 copies was named"
said "and 45 more in $state/ravelpix" "the notice does not say how many more and where"
[ "$(wc -l <program.log)" -le 8 ] || fail "the notice for 50 copies has $(wc -l <program.log) lines"
[ -e ".ravelpix-$ended_pid-abc123" ] && fail "an ended save's temporary file stayed"
[ -e "$state/ravelpix/.ravelpix-$ended_pid-abc123" ] && fail "an ended save's temporary file stayed in the folder"
[ -e ".ravelpix-$$-abc123" ] || fail "a running program's temporary file was removed"
kill -9 "$program_pid"; wait "$program_pid" 2>/dev/null; program_pid=""
ok "50 leftover copies: the newest five and how many more; dead saves' temporaries cleared"

echo "window recovery test passed"
