#!/bin/sh
# The Debian package: built as make deb builds it (and again from an exported tree, to the same
# bytes), checked by lintian with its source package, its AppStream data, desktop entry and
# manual pages by their validators, then unpacked and run from there.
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
deb=$(ls "$work"/build/ravelpix_*.deb | head -n 1)
changes=$(ls "$work"/build/ravelpix_*.changes | head -n 1)
dsc=$(ls "$work"/build/ravelpix_*.dsc | head -n 1)
echo "ok   built $(basename "$deb")"

silent() { # silent COMMAND...: succeeds and prints nothing (lintian's note that it runs as root aside)
    "$@" >"$work/said.txt" 2>&1
    status=$?
    grep -v '^running with root privileges is not recommended!$' "$work/said.txt" >"$work/said-really.txt"
    cat "$work/said-really.txt"
    [ "$status" -eq 0 ] && [ ! -s "$work/said-really.txt" ]
}
lint() { silent lintian --pedantic --info --fail-on error,warning,info,pedantic "$@"; }
check "lintian --pedantic says nothing on the .deb" lint "$deb"
check "lintian --pedantic says nothing on the source package" lint "$dsc"
check "lintian --pedantic says nothing on the .changes" lint "$changes"
font_source=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' psf-unifont)
check "Built-Using names the font's source: $font_source" test "$(dpkg-deb -f "$deb" Built-Using)" = "$font_source"
check "the glyphs' licence has its own paragraph in the copyright" \
    grep -q '^License: GPL-2+ with Font exception$' "$work/build/ravelpix/debian/copyright"

# A tree exported from git (no .git, as a tarball gives it) packs to the same bytes, the
# source package too (the archive's files are group-writable, the checkout's may not be). The
# build-time tests ran in the first build: this one goes without them, as nocheck promises.
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mkdir -p "$work/export"
    git -C "$source_dir" archive HEAD | tar -x -C "$work/export"
    DEB_BUILD_OPTIONS=nocheck make -C "$work/export" deb DEB_WORK="$work/export-build" >"$work/export.log" 2>&1 ||
        { cat "$work/export.log"; exit 1; }
    check "make deb without git says so" grep -q "no git checkout here" "$work/export.log"
    check "an exported tree, built without the tests, gives the same .deb, bit for bit" \
        cmp "$deb" "$work/export-build/$(basename "$deb")"
    check "and the same source package" cmp "$dsc" "$work/export-build/$(basename "$dsc")"
fi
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
