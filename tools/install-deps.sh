#!/usr/bin/env bash
# Installs from Debian 12's archive what easel needs. Run as root (or through sudo).
#   tools/install-deps.sh --demos    to build and run the demos (cmake --preset demos)
#   tools/install-deps.sh            all of it: also the test suite and the benchmarks
#   tools/install-deps.sh --package  all of it, and lintian for tools/make-packages.sh
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

# Compilers, build tools and the libraries easel and the demos link; at run time, the fonts the
# text output looks for and an OpenGL driver for the OpenGL demos.
demos=(g++ cmake ninja-build pkg-config
  libsdl2-dev libgl-dev libglu1-mesa-dev libfreetype-dev libfontconfig-dev libpng-dev libgif-dev libxxhash-dev
  libwayland-dev
  libgl1-mesa-dri libglx-mesa0 libegl-mesa0 fontconfig fonts-liberation fonts-dejavu-core)
# The test suite and the benchmarks: a second compiler, the test and benchmark libraries, a
# virtual X server with input and screenshot tools, a Wayland compositor to nest in it, and the
# packaging tools CPack runs.
suite=(clang clang-format git libx11-dev dpkg-dev file libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils x11-apps xdotool imagemagick python3 python3-xlib python3-pytest weston)
package=(lintian)

case "${1:-}" in
  --demos) wanted=("${demos[@]}") ;;
  "") wanted=("${demos[@]}" "${suite[@]}") ;;
  --package) wanted=("${demos[@]}" "${suite[@]}" "${package[@]}") ;;
  *)
    echo "usage: $0 [--demos | --package]" >&2
    exit 2
    ;;
esac
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${wanted[@]}" > /dev/null
