#!/bin/sh
# chroot-build.sh DEB_WORK WORK [JOBS]: the source package that make deb left in DEB_WORK, built
# as Debian builds it: in a fresh chroot of this machine's release with build-essential and the
# package's Build-Depends alone (mmdebstrap's buildd set, then apt-get build-dep), unpacked and
# built there by an ordinary user without a locale, its build-time tests included. The chroot is
# thrown away after the run; the packages it fetched stay in WORK/apt-cache for the next one, and
# what the build made, with its log, in WORK/result.
set -eu
deb_work=$1
work=$2
jobs=${3:-$(nproc)}

. "$(dirname "$0")/chroot-lib.sh"

changelog="$deb_work/ravelpix/debian/changelog"
[ -e "$changelog" ] || { echo "chroot build: no package in $deb_work: run make deb first"; exit 1; }
version=$(dpkg-parsechangelog -l "$changelog" -S Version)
dsc="$deb_work/ravelpix_$version.dsc"
[ -e "$dsc" ] || { echo "chroot build: no source package in $deb_work: run make deb first"; exit 1; }
source_files="$dsc $(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]* [0-9]* //p' "$dsc" | sed "s#^#$deb_work/#")"

mkdir -p "$work/apt-cache"
result=$(cd "$work" && pwd)/result
cache=$(cd "$work/apt-cache" && pwd)
rm -rf "$result"
mkdir -p "$result"

echo "chroot build: ravelpix $version in a fresh $suite chroot with only its Build-Depends"
# The build's own status is kept in a file, so that a failing build still hands its log out.
build="cd /build && dpkg-source -x ravelpix_$version.dsc ravelpix >source.log 2>&1 &&
    cd ravelpix && dpkg-buildpackage -us -uc -j$jobs >../build.log 2>&1; echo \$? >/build/status"
status=0
with_subordinate_ids "$work" mmdebstrap --mode=unshare --variant=buildd --format=null \
    --skip=download/empty --skip=essential/unlink \
    --setup-hook='mkdir -p "$1/var/cache/apt/archives"' \
    --setup-hook="sync-in $cache /var/cache/apt/archives" \
    --customize-hook='mkdir "$1/build"' \
    --customize-hook="copy-in $source_files /build" \
    --customize-hook="chroot \"\$1\" apt-get build-dep --yes --quiet /build/ravelpix_$version.dsc" \
    --customize-hook="sync-out /var/cache/apt/archives $cache" \
    --customize-hook='chroot "$1" useradd --create-home builder' \
    --customize-hook='chroot "$1" chown -R builder: /build' \
    --customize-hook="chroot \"\$1\" runuser -u builder -- env -i HOME=/home/builder PATH=/usr/bin:/bin sh -c '$build'" \
    --customize-hook="sync-out /build $result" \
    "$suite" /dev/null $archive_lists >"$work/mmdebstrap.log" 2>&1 || status=$?

[ "$status" -eq 0 ] || { tail -n 30 "$work/mmdebstrap.log"; echo "chroot build: mmdebstrap failed; log: $work/mmdebstrap.log"; exit 1; }
if [ "$(cat "$result/status" 2>/dev/null)" != 0 ]; then
    tail -n 40 "$result/build.log" 2>/dev/null || cat "$result/source.log"
    echo "chroot build: the build failed; its whole output is in $result/build.log"
    exit 1
fi
deb="ravelpix_${version}_$arch.deb"
if cmp -s "$result/$deb" "$deb_work/$deb"; then same="bit for bit the one make deb built here"; else
    same="not the one make deb built here (the chroot's packages differ from this machine's: see the .buildinfo files)"
fi
echo "chroot build: passed; $deb is $same"
echo "chroot build: the packages and the log are in $result"
