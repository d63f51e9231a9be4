#!/usr/bin/env bash
# Builds the libraries the web build links, for WebAssembly, from the Debian source packages
# tools/install-deps.sh fetched: zlib, libpng, FreeType (the desktop's version, so text renders
# the same) and giflib, each static and compiled with -pthread (the programs use threads, and
# every object of a threaded module must be). Also copies xxhash.h, which is header-only.
#
#   tools/web-deps.sh [prefix]     default: $EASEL_WEB_DEPS, else /var/cache/easel-web/wasm
#
# The prefix remembers what it was built from (the source versions, emcc's version and this
# script); when that has not changed a re-run does nothing. Prints the prefix on its last line.
set -euo pipefail
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}  # Debian's emcc needs acorn from there

src=${EASEL_WEB_SRC:-/var/cache/easel-web/src}
prefix=${1:-${EASEL_WEB_DEPS:-/var/cache/easel-web/wasm}}
jobs=${EASEL_JOBS:-2}
flags="-O2 -pthread"

for pkg in freetype zlib libpng1.6 giflib; do
  if [[ ! -f "${src}/${pkg}.version" ]]; then
    echo "web-deps: no sources of ${pkg} in ${src}: run tools/install-deps.sh first" >&2
    exit 1
  fi
done
command -v emcc > /dev/null || {
  echo "web-deps: emcc not found: run tools/install-deps.sh first" >&2
  exit 1
}

key=$(
  cat "${src}"/*.version
  emcc --version | head -1
  cat "$0"
)
key=$(printf '%s' "${key}" | sha256sum | cut -c1-16)
if [[ -f "${prefix}/.built" ]] && [[ "$(cat "${prefix}/.built")" == "${key}" ]]; then
  echo "${prefix}"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/easel-web-deps.XXXXXX")
trap 'rm -rf "${work}"' EXIT
rm -rf "${prefix}"
mkdir -p "${prefix}/include" "${prefix}/lib"
log="${work}/log"
# The unpacked source tree of a package (the one directory apt-get source made).
tree() { find "${src}/$1" -mindepth 1 -maxdepth 1 -type d | head -1; }
fail() {
  tail -30 "${log}" >&2
  echo "web-deps: building $1 failed (log above)" >&2
  exit 1
}

echo "web-deps: zlib" >&2
cp -r "$(tree zlib)" "${work}/zlib"
(cd "${work}/zlib" && CFLAGS="${flags}" emconfigure ./configure --static --prefix="${prefix}" &&
  emmake make -j"${jobs}" libz.a && emmake make install) > "${log}" 2>&1 || fail zlib

echo "web-deps: libpng" >&2
(emcmake cmake -S "$(tree libpng1.6)" -B "${work}/png" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="${flags}" -DCMAKE_INSTALL_PREFIX="${prefix}" -DPNG_SHARED=OFF \
  -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
  -DZLIB_INCLUDE_DIR="${prefix}/include" -DZLIB_LIBRARY="${prefix}/lib/libz.a" &&
  cmake --build "${work}/png" -j"${jobs}" && cmake --install "${work}/png") > "${log}" 2>&1 ||
  fail libpng

echo "web-deps: freetype" >&2
(emcmake cmake -S "$(tree freetype)" -B "${work}/ft" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="${flags}" -DCMAKE_INSTALL_PREFIX="${prefix}" -DBUILD_SHARED_LIBS=OFF \
  -DFT_REQUIRE_ZLIB=TRUE -DZLIB_INCLUDE_DIR="${prefix}/include" \
  -DZLIB_LIBRARY="${prefix}/lib/libz.a" -DFT_DISABLE_BZIP2=TRUE -DFT_DISABLE_PNG=TRUE \
  -DFT_DISABLE_HARFBUZZ=TRUE -DFT_DISABLE_BROTLI=TRUE &&
  cmake --build "${work}/ft" -j"${jobs}" && cmake --install "${work}/ft") > "${log}" 2>&1 ||
  fail freetype

echo "web-deps: giflib" >&2
gif=$(tree giflib)
(cd "${work}" && for f in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash \
  openbsd-reallocarray quantize; do
  emcc ${flags} -c "${gif}/${f}.c" -o "${f}.o" || exit 1
done && emar rcs "${prefix}/lib/libgif.a" ./*.o && cp "${gif}/gif_lib.h" "${prefix}/include/") \
  > "${log}" 2>&1 || fail giflib

xxhash=/usr/include/xxhash.h
[[ -f "${xxhash}" ]] || {
  echo "web-deps: ${xxhash} missing (apt-get install libxxhash-dev)" >&2
  exit 1
}
cp "${xxhash}" "${prefix}/include/"

echo "${key}" > "${prefix}/.built"
echo "${prefix}"
