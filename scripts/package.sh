#!/usr/bin/env bash
# Build the Debian package: installs what is missing (as scripts/setup.sh
# does, plus dpkg-dev and file, which compute the package's dependencies),
# builds the program and the command-line tool, and runs CPack. Prints the
# path of the .deb, which `apt-get install ./PATH` installs, then on a second
# line that of python3-tessaly's when the build has the Python module.
#
# The build folder is build-package/ (without tests and benchmarks), or
# TESSALY_BUILD_DIR; options already set in an existing build folder stay
# unless TESSALY_CMAKE_ARGS says otherwise.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TESSALY_BUILD_DIR:-$root/build-package}"
cmake_args="-DTESSALY_BUILD_TESTS=OFF -DTESSALY_BUILD_BENCH=OFF"
[ -f "$build_dir/CMakeCache.txt" ] && cmake_args=
TESSALY_BUILD_DIR="$build_dir" \
  TESSALY_CMAKE_ARGS="${TESSALY_CMAKE_ARGS-$cmake_args}" \
  TESSALY_EXTRA_PACKAGES="dpkg-dev file ${TESSALY_EXTRA_PACKAGES:-}" \
  "$root/scripts/setup.sh" >&2
cd "$build_dir"
rm -f tessaly_*.deb python3-tessaly_*.deb
cpack -G DEB >&2
ls "$build_dir"/tessaly_*.deb
if [ -f CPackPythonConfig.cmake ]; then
  cpack --config CPackPythonConfig.cmake -G DEB >&2
  ls "$build_dir"/python3-tessaly_*.deb
fi
