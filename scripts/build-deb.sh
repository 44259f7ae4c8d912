#!/bin/sh
# build-deb.sh TREE WORK [JOBS]: the Debian package (source and binary) built in a copy of TREE
# inside WORK, so that TREE stays as it was. From a git checkout the copy is the committed tree
# (HEAD), whatever is edited; elsewhere (an exported or unpacked tree) it is the tree as it is,
# without its build folders. The package is also copied to the top of TREE.
set -eu
tree=$(cd "$1" && pwd -P)
work=$2
jobs=${3:-$(nproc)}
copy="$work/ravelpix"

rm -rf "$work"
mkdir -p "$copy"
work_abs=$(cd "$work" && pwd -P)

if [ "$(git -C "$tree" rev-parse --show-toplevel 2>/dev/null)" = "$tree" ]; then
    head=$(git -C "$tree" rev-parse --short HEAD)
    git -C "$tree" archive --format=tar HEAD | tar -x -C "$copy"
    changed=$(git -C "$tree" status --porcelain)
    if [ -n "$changed" ]; then
        echo "make deb: packing the committed tree (HEAD $head); these uncommitted changes and new files are left out:"
        echo "$changed" | sed 's/^/  /'
    else
        echo "make deb: packing the committed tree (HEAD $head)"
    fi
else
    # What a build leaves in a tree: the build folders, the copied package, node's modules and
    # what debhelper writes when the package is built in place.
    set -- --exclude='./build*' --exclude='./obj-*' --exclude='./ravelpix_*.deb' \
        --exclude='./tests/web/node_modules' --exclude='./debian/.debhelper' --exclude='./debian/ravelpix' \
        --exclude='./debian/tmp' --exclude='./debian/files' --exclude='./debian/*.substvars' \
        --exclude='./debian/debhelper-build-stamp'
    case "$work_abs" in
    "$tree"/*) set -- "$@" --exclude="./${work_abs#"$tree"/}" ;;
    esac
    tar -C "$tree" --anchored "$@" -cf - . | tar -x -C "$copy"
    echo "make deb: no git checkout here: packing the tree as it is, without its build folders"
fi

# The source package keeps the copy's modes, which came from a umask (git's own for an archive,
# whoever unpacked the tree otherwise): the same modes from every tree.
chmod -R u+rwX,go+rX,go-w "$copy"

log="$work/build.log"
if ! (cd "$copy" && dpkg-buildpackage -us -uc -j"$jobs") >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "make deb: the build failed; its whole output is in $log"
    exit 1
fi

version=$(dpkg-parsechangelog -l "$copy/debian/changelog" -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
cp "$work/ravelpix_${version}_$arch.deb" "$tree/"
echo "make deb: built ravelpix $version; in $work:"
while read -r file what; do
    [ -e "$work/$file" ] || { echo "make deb: $work/$file is missing"; exit 1; }
    printf '  %-36s %s\n' "$file" "$what"
done <<EOF
ravelpix_${version}_$arch.deb the package (copied to $tree)
ravelpix-dbgsym_${version}_$arch.deb its debugging symbols, found by build ID
ravelpix_$version.dsc the source package's description and checksums
ravelpix_$version.tar.xz the source package's tree
ravelpix_${version}_$arch.buildinfo what it was built with: packages, versions, flags
ravelpix_${version}_$arch.changes the upload: all of the above, with checksums
build.log the output of dpkg-buildpackage
ravelpix/ the copy it was built in
EOF
