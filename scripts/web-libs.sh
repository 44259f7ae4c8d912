#!/bin/sh
# zlib, libpng and giflib for the page: Debian's source packages (with Debian's patches, as the
# desktop's libpng has them), fetched through apt from the machine's own Debian archive and
# built once with emscripten. The static libraries and headers stay in FOLDER/lib and
# FOLDER/include; a second call finds them there and does nothing.
# Usage: web-libs.sh FOLDER
set -eu
mkdir -p "$1"
out=$(cd "$1" && pwd)
[ -f "$out/lib/libpng16.a" ] && [ -f "$out/lib/libz.a" ] && [ -f "$out/lib/libgif.a" ] && exit 0

# A private apt configuration that knows the same archive's source packages; the system's
# own apt configuration and lists stay as they are.
apt_dir=$out/apt
rm -rf "$apt_dir" "$out/src" "$out/build"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$out/src" "$out/build"
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$apt_dir/debian.sources"
else
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$apt_dir/debian.list"
fi
apt_options="-q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=$apt_dir -o Dir::State::Lists=$apt_dir/lists -o Dir::Cache=$apt_dir/cache"
# shellcheck disable=SC2086
apt-get $apt_options update >"$apt_dir/update.log" 2>&1 || { cat "$apt_dir/update.log"; exit 1; }

# Unpacks source package $1 into $out/src/$1, its patches applied. The newest version listed
# is tried first; an update suite may list a version its pool no longer serves.
unpack() {
    # shellcheck disable=SC2086
    versions=$(apt-cache $apt_options showsrc "$1" | sed -n 's/^Version: //p' | sort -V -r -u)
    for version in $versions; do
        rm -rf "$apt_dir/get" && mkdir -p "$apt_dir/get"
        # shellcheck disable=SC2086
        if (cd "$apt_dir/get" && apt-get $apt_options source --download-only "$1=$version" >get.log 2>&1); then
            dpkg-source --no-check -x "$apt_dir/get/"*.dsc "$out/src/$1" >"$apt_dir/get/unpack.log" 2>&1 ||
                { cat "$apt_dir/get/unpack.log"; exit 1; }
            echo "web-libs: $1 $version"
            return 0
        fi
    done
    echo "web-libs: no version of the source package $1 could be fetched" >&2
    exit 1
}
unpack zlib
unpack libpng1.6
unpack giflib

jobs=$(nproc)
flags="-Os"
(cd "$out/src/zlib" && CFLAGS=$flags emconfigure ./configure --static --prefix="$out" >"$out/build/zlib.log" 2>&1 &&
    emmake make -j"$jobs" libz.a >>"$out/build/zlib.log" 2>&1 && emmake make install >>"$out/build/zlib.log" 2>&1) ||
    { tail -n 30 "$out/build/zlib.log"; exit 1; }

(emcmake cmake -S "$out/src/libpng1.6" -B "$out/build/png" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$flags" \
    -DCMAKE_INSTALL_PREFIX="$out" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
    -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON -DZLIB_INCLUDE_DIR="$out/include" -DZLIB_LIBRARY="$out/lib/libz.a" \
    >"$out/build/png.log" 2>&1 &&
    cmake --build "$out/build/png" -j "$jobs" --target png_static >>"$out/build/png.log" 2>&1 &&
    cmake --install "$out/build/png" >>"$out/build/png.log" 2>&1) ||
    { tail -n 30 "$out/build/png.log"; exit 1; }
[ -f "$out/lib/libpng16.a" ] || { echo "web-libs: libpng16.a was not built" >&2; exit 1; }

# giflib's own makefile builds tools and documentation too: only its library's sources here.
(cd "$out/src/giflib" && for source in dgif_lib egif_lib gifalloc gif_err gif_hash openbsd-reallocarray; do
    emcc $flags -c "$source.c" -o "$out/build/$source.o" || exit 1
done && emar rcs "$out/lib/libgif.a" "$out/build/"*.o && cp gif_lib.h "$out/include/") >"$out/build/gif.log" 2>&1 ||
    { tail -n 30 "$out/build/gif.log"; exit 1; }
rm -rf "$apt_dir" "$out/src" "$out/build"
