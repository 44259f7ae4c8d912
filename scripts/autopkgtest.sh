#!/bin/sh
# autopkgtest.sh DEB_WORK TESTBED [DEPENDENCY]: the package's autopkgtest (debian/tests) run on the
# .deb and source package that make deb left in DEB_WORK, in a minimal chroot unpacked afresh for
# the run and thrown away after it, from TESTBED/SUITE-ARCH.tar (made once with mmdebstrap from
# this machine's own archive; remove it for a new one). With DEPENDENCY the test is itself tested:
# the .deb is repacked without that dependency and the autopkgtest has to fail.
set -eu
deb_work=$1
testbed=$2
drop=${3:-}

. "$(dirname "$0")/chroot-lib.sh"
tarball="$testbed/$suite-$arch.tar"
mkdir -p "$testbed"

if [ ! -s "$tarball" ]; then
    echo "autopkgtest: making a minimal $suite chroot in $tarball"
    mmdebstrap --quiet --variant=apt --format=tar "$suite" "$tarball.new" $archive_lists >"$testbed/mmdebstrap.log" 2>&1 ||
        { cat "$testbed/mmdebstrap.log"; exit 1; }
    mv "$tarball.new" "$tarball"
fi

changelog="$deb_work/ravelpix/debian/changelog"
[ -e "$changelog" ] || { echo "autopkgtest: no package in $deb_work: run make deb first"; exit 1; }
version=$(dpkg-parsechangelog -l "$changelog" -S Version)
deb="$deb_work/ravelpix_${version}_$arch.deb"
dsc="$deb_work/ravelpix_$version.dsc"
[ -e "$deb" ] && [ -e "$dsc" ] || { echo "autopkgtest: no package in $deb_work: run make deb first"; exit 1; }

if [ -n "$drop" ]; then
    out="$testbed/broken"
    rm -rf "$out" && mkdir -p "$out/tree"
    dpkg-deb -R "$deb" "$out/tree"
    depends=$(sed -n 's/^Depends: //p' "$out/tree/DEBIAN/control")
    kept=$(echo "$depends" | tr ',' '\n' | sed 's/^ *//' | grep -v "^$drop\( \|$\)" | paste -sd, | sed 's/,/, /g')
    [ "$kept" != "$depends" ] || { echo "autopkgtest: the package does not depend on $drop ($depends)"; exit 1; }
    sed -i "s/^Depends: .*/Depends: $kept/" "$out/tree/DEBIAN/control"
    deb="$out/ravelpix_${version}_$arch.deb"
    dpkg-deb --root-owner-group -b "$out/tree" "$deb" >/dev/null
    echo "autopkgtest: $deb is the package without $drop (Depends: $kept)"
else
    out="$testbed/check"
    rm -rf "$out" && mkdir -p "$out"
fi

# The chroot is a user namespace with the subordinate ids of whoever runs this.
status=0
with_subordinate_ids "$out" autopkgtest --apt-upgrade --output-dir "$out/result" "$deb" "$dsc" -- \
    unshare --release "$suite" --arch "$arch" --tarball "$(cd "$testbed" && pwd)/$suite-$arch.tar" \
    >"$out/autopkgtest.log" 2>&1 || status=$?

cat "$out/result/"*-stdout 2>/dev/null || true
[ -e "$out/result/summary" ] && sed 's/^/autopkgtest: /' "$out/result/summary"
if [ -n "$drop" ]; then
    # 4: a test failed; anything else is an autopkgtest or testbed that did not get so far.
    [ "$status" -eq 4 ] || { tail -n 30 "$out/autopkgtest.log"; echo "autopkgtest: status $status, not 4 (a failed test), without $drop; log: $out/autopkgtest.log"; exit 1; }
    echo "autopkgtest: fails without $drop, as it should; log: $out/autopkgtest.log"
else
    [ "$status" -eq 0 ] || { tail -n 30 "$out/autopkgtest.log"; echo "autopkgtest: status $status; log: $out/autopkgtest.log"; exit 1; }
    echo "autopkgtest: passed in a fresh $suite chroot; log: $out/autopkgtest.log"
fi
