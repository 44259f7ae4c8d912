# Shared steps of the tests that run the binaries: a scratch folder to work in, and checks that
# count their failures. Sourced; "finish" ends the test with its verdict.
set -u
. "$(dirname "$0")/canvas_pixels.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

expect() { # expect NAME STATUS COMMAND...: the command's output lands in out.txt and err.txt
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
finish() { [ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }; }
