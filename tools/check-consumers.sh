#!/usr/bin/env bash
# Builds the examples the two ways a user would, against the library installed from a build
# tree, and runs each headless to a picture:
#   1. examples/CMakeLists.txt, a project of its own: find_package(easel) -> easel::easel
#   2. one compiler command with `pkg-config --cflags --libs easel`
# and from the sources, add_subdirectory(easel) in the same examples project: once as is, once
# with SDL2 hidden, where configuring must stop with a message (no window backend).
# usage: tools/check-consumers.sh <build dir> <work dir> [c++ compiler]
set -euo pipefail
build=$(realpath "$1")
work=$2
cxx=${3:-c++}
source_dir=$(realpath "$(dirname "$0")/..")
rm -rf "${work}"
mkdir -p "${work}"
work=$(realpath "${work}")
prefix=${work}/prefix

fail() { echo "check-consumers: $*" >&2; exit 1; }

# A picture of the last frame, written by the library's capture when the program ends.
run_to_png() {  # program, frames, expected picture name prefix
  local program=$1 frames=$2 out=${work}/png-$(basename "$(dirname "$1")")
  mkdir -p "${out}"
  EASEL_BACKEND=headless EASEL_CAPTURE_PNG="${out}" "${program}" "${frames}" \
    || fail "${program} ended with status $?"
  local png="${out}/$(basename "${program}")-$(printf '%06d' "${frames}").png"
  [[ -f "${png}" ]] || fail "no picture ${png} (one shown page a frame); found: $(ls "${out}")"
  file "${png}" | grep -q 'PNG image data, 640 x 480' || fail "not a 640x480 PNG: $(file "${png}")"
  echo "picture: ${png}"
}

cmake --install "${build}" --prefix "${prefix}" --component dev > "${work}/install.log"
[[ -f "${prefix}/include/easel/easel.h" ]] || fail "the header was not installed"

echo "--- find_package(easel)"
cmake -S "${source_dir}/examples" -B "${work}/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER="${cxx}" -DCMAKE_PREFIX_PATH="${prefix}" > "${work}/cmake.log" \
  || { cat "${work}/cmake.log"; fail "configuring the examples failed"; }
cmake --build "${work}/cmake" || fail "building the examples failed"
run_to_png "${work}/cmake/bounce" 120
run_to_png "${work}/cmake/text" 5

echo "--- pkg-config easel"
pcdir=$(dirname "$(find "${prefix}" -name easel.pc)")
mkdir -p "${work}/pc"
flags=$(PKG_CONFIG_PATH="${pcdir}" pkg-config --cflags --libs easel) || fail "pkg-config failed"
echo "pkg-config --cflags --libs easel: ${flags}"
# shellcheck disable=SC2086  # the flags are words
"${cxx}" -O2 -o "${work}/pc/bounce" "${source_dir}/examples/bounce.cpp" ${flags} \
  || fail "compiling bounce with pkg-config's flags failed"
run_to_png "${work}/pc/bounce" 60

echo "--- add_subdirectory(easel)"
cmake -S "${source_dir}/examples" -B "${work}/subdir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER="${cxx}" -DEASEL_SOURCE_DIR="${source_dir}/easel" > "${work}/subdir.log" \
  || { cat "${work}/subdir.log"; fail "configuring with add_subdirectory(easel) failed"; }
cmake --build "${work}/subdir" --target bounce > "${work}/subdir-build.log" \
  || { tail -30 "${work}/subdir-build.log"; fail "building with add_subdirectory(easel) failed"; }
run_to_png "${work}/subdir/bounce" 30

if PKG_CONFIG_LIBDIR=/nonexistent cmake -S "${source_dir}/examples" -B "${work}/nosdl" -G Ninja \
  -DEASEL_SOURCE_DIR="${source_dir}/easel" > "${work}/nosdl.log" 2>&1; then
  fail "add_subdirectory(easel) configured without SDL2 and without a word"
fi
grep -q "no window backend" "${work}/nosdl.log" || { cat "${work}/nosdl.log"; fail "no clear message"; }
echo "without SDL2: $(grep -o 'easel: no window backend[^(]*' "${work}/nosdl.log")"
