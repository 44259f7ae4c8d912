#!/bin/sh
# The Debian package: built as make deb builds it, checked by lintian, its AppStream data,
# desktop entry and manual pages by their validators, then unpacked and run from there.
set -u
source_dir=$1
work=$2
failures=0
check() { # check NAME COMMAND...
    name=$1
    shift
    if "$@" >"$work/out.txt" 2>&1; then echo "ok   $name"; else echo "FAIL $name"; sed 's/^/  /' "$work/out.txt"; failures=$((failures + 1)); fi
}
quiet() { # quiet COMMAND...: succeeds when the command does and says nothing on standard error
    "$@" 2>"$work/warnings.txt" >/dev/null && [ ! -s "$work/warnings.txt" ] || { cat "$work/warnings.txt"; return 1; }
}
rm -rf "$work" && mkdir -p "$work"
make -C "$source_dir" deb DEB_WORK="$work/build" >"$work/make.log" 2>&1 || { cat "$work/make.log"; exit 1; }
deb=$(ls "$source_dir"/ravelpix_*.deb | head -n 1)
echo "ok   built $(basename "$deb")"

check "lintian finds no error or warning" lintian --fail-on error,warning --info "$deb"
check "the AppStream data validates" appstreamcli validate --no-net "$source_dir/data/example.ravelpix.ravelpix.metainfo.xml"
check "the desktop entry validates" desktop-file-validate "$source_dir/data/ravelpix.desktop"
for page in ravelpix.1 ravelpix-convert.1; do
    check "mandoc -Tlint passes $page" mandoc -Tlint -W warning "$source_dir/data/$page"
    check "man --warnings passes $page" quiet man --warnings -l "$source_dir/data/$page"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
check "the unpacked ravelpix runs" sh -c "'$root/usr/bin/ravelpix' --version | grep -q '^ravelpix 1'"
printf 'move 150 120\ndown\npass\nup\npass\nkey esc\npass\ntype y\nkey enter\ntype Packaged\nkey enter\nkey space\n' \
    >"$work/short.script"
check "the unpacked ravelpix runs a script" sh -c "cd '$work' && '$root/usr/bin/ravelpix' --script short.script && test -s Packaged.bas"
check "the unpacked converter turns it into a PNG" "$root/usr/bin/ravelpix-convert" "$work/Packaged.bas" "$work/Packaged.png"
check "the package holds the MIME type for .bas" grep -q 'glob pattern="\*.bas"' "$root/usr/share/mime/packages/ravelpix.xml"
[ "$failures" -eq 0 ]
