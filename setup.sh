#!/bin/sh
# Installs what dbupdate needs on a Debian machine (only what is missing),
# then configures and builds into ./build. Safe to run again.
set -eu
cd "$(dirname "$0")"

# The Qt front end and its offscreen tests need qt6-base-dev (its platform
# plugins come with it); its Qt Designer plugin and the form loader need
# qt6-tools-dev and libqt6opengl6-dev (which Designer's CMake package asks
# for). tools/screenshots.sh needs Designer itself, a virtual X server, a
# window manager for it, a way to press keys there, a screen grabber and a font.
# clang-14 and its runtimes build the sanitizer build and the fuzz targets of .ci/run.
packages="build-essential cmake ninja-build pkg-config libsqlite3-dev sqlite3 libsodium-dev libgtest-dev libgmock-dev
  qt6-base-dev qt6-qpa-plugins qt6-tools-dev libqt6opengl6-dev designer-qt6
  xvfb xauth openbox xdotool scrot fonts-dejavu-core clang-14 libclang-rt-14-dev"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DDBUPDATE_WERROR=ON
cmake --build build
