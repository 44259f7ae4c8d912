#!/bin/sh
# Runs the program binary on scripts and checks exit statuses, messages and saved files.
set -u
program=$1
scripts=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

expect() { # expect NAME STATUS COMMAND...
    name=$1 status=$2
    shift 2
    "$@" >out.txt 2>err.txt
    got=$?
    if [ "$got" -ne "$status" ]; then
        echo "FAIL $name: exit status $got, expected $status"; cat err.txt
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}
check() { # check NAME CONDITION...
    name=$1
    shift
    if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failures=$((failures + 1)); fi
}

expect "paint and save" 0 "$program" --script "$scripts/paint_and_save.script"
check "Cat.bas is 45066 bytes" test "$(wc -c <Cat.bas)" -eq 45066
check "Pic.bas is 45056 bytes" test "$(wc -c <Pic.bas)" -eq 45056
check "screenshots were written" test -s painted.png -a -s farewell.png
check "637 lines" test "$(wc -l <Pic.bas)" -eq 637

expect "a script that ends early" 3 "$program" --script "$scripts/ends_early.script"
check "says the script ended" grep -q "script ended" err.txt

printf 'pass\nmove 1 2 3\n' >bad.script
expect "a malformed script" 2 "$program" --script bad.script
check "names the line" grep -q "bad.script: line 2: 'move' takes 2 argument(s)" err.txt

expect "a missing script" 2 "$program" --script missing.script
expect "an unknown option" 2 "$program" --frobnicate
check "names the option" grep -q "unknown option '--frobnicate'" err.txt
expect "a bad scale" 2 "$program" --scale zero
expect "help" 0 "$program" --help
check "help lists the options" grep -q -- "--pass-rate N" out.txt
expect "version" 0 "$program" --version
check "version is printed" grep -q "^ravelpix [0-9]" out.txt

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
