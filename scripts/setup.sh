#!/usr/bin/env bash
# Install what Tessaly needs (Debian 12 packages, only those missing), then
# configure and build into build/.
#
#   scripts/setup.sh              everything: program, command-line tool, Python module, tests, benchmarks
#   scripts/setup.sh --no-app     without the Qt desktop program
#   scripts/setup.sh --no-python  without the Python module
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TESSALY_BUILD_DIR:-$root/build}"
with_app=ON
with_python=ON
for arg in "$@"; do
  case "$arg" in
    --no-app) with_app=OFF ;;
    --no-python) with_python=OFF ;;
    *) echo "setup.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

packages=(cmake ninja-build g++ pkg-config googletest libgtest-dev libbenchmark-dev libspng-dev
  libjpeg62-turbo-dev libtiff-dev libdeflate-dev libwebp-dev libopencv-core-dev libopencv-imgproc-dev libsodium-dev libfec-dev parallel)
if [ "$with_app" = ON ]; then
  packages+=(qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libgl-dev libxcb1-dev xvfb xauth)
fi
if [ "$with_python" = ON ]; then
  packages+=(pybind11-dev python3-dev python3-numpy python3-dask python3-distributed python3-pandas python3-pytest)
fi
packages+=(${TESSALY_EXTRA_PACKAGES:-})

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The module is built for Debian's Python, whose numpy, Dask and pytest the
# packages above installed (not a python3 found first on PATH).
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALY_BUILD_APP="$with_app" \
  -DTESSALY_BUILD_PYTHON="$with_python" -DPython3_EXECUTABLE=/usr/bin/python3 ${TESSALY_CMAKE_ARGS:-}
cmake --build "$build_dir"
