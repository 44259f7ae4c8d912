# Shared steps of the tests that run the binaries: a scratch folder to work in, and checks that
# count their failures. Sourced; "finish" ends the test with its verdict.
set -u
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
# Canvas pixel (x, y) of an image program is digit 201x + y of the DATA lines after the size line.
pixel_of() {
    awk -v x="$2" -v y="$3" 'NR > 15 { sub(/\r$/, ""); digits = digits substr($0, 6) }
        END { print substr(digits, 201 * x + y + 1, 1) }' "$1"
}
finish() { [ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }; }
