#!/bin/sh
# cmake --install into a scratch root puts everything a desktop expects in its place.
set -u
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /usr >"$root/install.log" 2>&1 || { cat "$root/install.log"; exit 1; }
failures=0
for file in bin/ravelpix bin/ravelpix-convert share/applications/ravelpix.desktop \
    share/icons/hicolor/scalable/apps/ravelpix.svg share/man/man1/ravelpix.1 share/man/man1/ravelpix-convert.1 \
    share/metainfo/example.ravelpix.ravelpix.metainfo.xml share/mime/packages/ravelpix.xml; do
    if [ -e "$root/usr/$file" ]; then echo "ok   $file"; else echo "FAIL $file is missing"; failures=$((failures + 1)); fi
done
"$root/usr/bin/ravelpix" --version | grep -q '^ravelpix ' || { echo "FAIL the installed program does not run"; failures=$((failures + 1)); }
grep -q '^Exec=ravelpix %f$' "$root/usr/share/applications/ravelpix.desktop" || { echo "FAIL desktop entry"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ]
