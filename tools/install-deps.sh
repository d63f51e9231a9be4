#!/usr/bin/env bash
# Installs from Debian 12's archive what easel needs. Run as root (or through sudo).
#   tools/install-deps.sh --demos    to build and run the demos (cmake --preset demos)
#   tools/install-deps.sh            all of it: also the test suite, the benchmarks and the web
#                                    build (Emscripten, Chromium, the Debian sources of the
#                                    libraries built for the browser, playwright-core from npm)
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
# The web build: Debian's Emscripten (node comes with it), Chromium for the browser tests and
# dpkg-dev for apt-get source, python3 for the site tools; npm (below) for the pinned
# playwright-core that drives Chromium.
web=(emscripten chromium dpkg-dev python3)

case "${1:-}" in
  --demos) wanted=("${demos[@]}") ;;
  "") wanted=("${demos[@]}" "${suite[@]}" "${web[@]}") ;;
  --package) wanted=("${demos[@]}" "${suite[@]}" "${package[@]}") ;;
  --web) wanted=("${demos[@]}" "${web[@]}") ;;
  *)
    echo "usage: $0 [--demos | --package | --web]" >&2
    exit 2
    ;;
esac
web_wanted=false
case " ${wanted[*]} " in *" emscripten "*) web_wanted=true ;; esac

# The web build compiles FreeType, zlib, libpng and giflib from Debian's own source packages, so
# the browser renders text with the same FreeType as the desktop. Their deb-src entries use the
# same archive and keyring as the machine's own Debian entries.
if ${web_wanted}; then
  src_list=/etc/apt/sources.list.d/easel-deb-src.sources
  uri=http://deb.debian.org/debian
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    # The first stanza whose suites include plain bookworm: its URIs and Signed-By.
    read -r found_uri found_key < <(awk '
      /^$/ { if (bw && u != "") { print u, k; exit } bw = 0; u = ""; k = "" }
      /^URIs:/ { u = $2 }
      /^Signed-By:/ { k = $2 }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == "bookworm") bw = 1 }
      END { if (bw && u != "") print u, k }' /etc/apt/sources.list.d/debian.sources) || true
    [[ -n "${found_uri:-}" ]] && uri=${found_uri}
    [[ -n "${found_key:-}" ]] && keyring=${found_key}
  fi
  entry="Types: deb-src
URIs: ${uri}
Suites: bookworm bookworm-updates
Components: main
Signed-By: ${keyring}"
  if [[ ! -f "${src_list}" ]] || [[ "$(cat "${src_list}")" != "${entry}" ]]; then
    printf '%s\n' "${entry}" > "${src_list}"
  fi
fi

apt-get update -qq
apt-get install -y -qq --no-install-recommends "${wanted[@]}" > /dev/null
# npm from Debian, unless the machine's node already brings its own (they conflict).
if ${web_wanted} && ! command -v npm > /dev/null; then
  apt-get install -y -qq --no-install-recommends npm > /dev/null
fi

if ${web_wanted}; then
  # The sources, fetched once into a fixed place outside the checkout (tools/web-deps.sh builds
  # them). A package already unpacked at the archive's version is not fetched again.
  web_src=${EASEL_WEB_SRC:-/var/cache/easel-web/src}
  mkdir -p "${web_src}"
  for pkg in freetype zlib libpng1.6 giflib; do
    version=$(apt-cache showsrc "${pkg}" | awk '/^Version:/ { print $2 }' | sort -V | tail -1)
    stamp="${web_src}/${pkg}.version"
    if [[ -f "${stamp}" ]] && [[ "$(cat "${stamp}")" == "${version}" ]]; then continue; fi
    rm -rf "${web_src:?}/${pkg}" && mkdir -p "${web_src}/${pkg}"
    (cd "${web_src}/${pkg}" && apt-get source -qq "${pkg}=${version}" > /dev/null 2>&1) || {
      echo "install-deps: apt-get source ${pkg}=${version} failed" >&2
      exit 1
    }
    echo "${version}" > "${stamp}"
  done
  # Built here once, as root, into the shared cache; the web preset's configure finds them
  # there (and would build them itself when run by a user who may write there).
  here=$(cd "$(dirname "$0")/.." && pwd)
  NODE_PATH=/usr/share/nodejs "${here}/tools/web-deps.sh" > /dev/null
  # playwright-core, at the version package-lock.json pins, drives /usr/bin/chromium in the
  # browser tests (it downloads no browser of its own).
  (cd "${here}" && npm ci --no-audit --no-fund --loglevel=error > /dev/null)
fi
