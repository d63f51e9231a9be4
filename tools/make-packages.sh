#!/usr/bin/env bash
# Builds the two Debian packages, easel-demos and libeasel-dev, into build/package/ and checks
# them with lintian (when installed) and prints their contents' summary.
#   tools/make-packages.sh [-DEASEL_PACKAGE_MAINTAINER="Name <address>"]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset package "$@" > /dev/null
cmake --build --preset package
(cd build/package && cpack -G DEB > cpack.log) || { cat build/package/cpack.log; exit 1; }
version=$(sed -n 's/^project(easel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
for name in easel-demos libeasel-dev; do
  echo "build/package/${name}_${version}_${arch}.deb"
done
if command -v lintian > /dev/null; then
  lintian --info --display-info build/package/easel-demos_"${version}"_"${arch}".deb \
    build/package/libeasel-dev_"${version}"_"${arch}".deb
fi
