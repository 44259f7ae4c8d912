#!/bin/sh
# Installs whatever Debian packages the build, the tests, the window test and the package's
# checks still lack.
set -eu
packages="make cmake g++ pkg-config libsdl2-dev libpng-dev libgif-dev zlib1g-dev libnats-dev nats-server openssl psf-unifont libgtest-dev libgmock-dev libbenchmark-dev libx11-dev libxtst-dev xvfb xdotool openbox debhelper dpkg-dev lintian mmdebstrap autopkgtest uidmap appstream desktop-file-utils mandoc man-db time emscripten librsvg2-bin chromium firefox-esr webkit2gtk-driver gir1.2-webkit2-4.1 python3-gi imagemagick python3-pil"
missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing:$missing"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q $missing
