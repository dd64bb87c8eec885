#!/usr/bin/env bash
# Installs every package the build and the tests need, then configures and builds in build/.
# Safe to run again: apt-get skips what is installed and CMake rebuilds only what changed.
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libxerces-c-dev libminizip-dev libcurl4-openssl-dev uuid-dev libboost-dev
  python3 libxml2-utils libgsf-bin python3-olefile python3-numpy python3-scipy python3-crcmod python3-pymzml python3-matplotlib openssl ca-certificates unzip
  topp openms-common libpwiz-tools
  locales
  libwxgtk3.2-dev xvfb xauth fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The property pages' tests read and write numbers in a locale with a decimal comma.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

build_dir="${BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" ${CMAKE_EXTRA_ARGS:-}
cmake --build "$build_dir" --parallel "$(nproc)"

# Register the COM servers (the engine and the stream objects) in the user's registry
# (HALVORN_REGISTRY_DIR, default ~/.config/halvorn/registry), so that their objects can be
# created by class id after setup.
"$build_dir/bin/comreg" -s "$build_dir/bin/libstreamkit.so" "$build_dir/bin/libraxo_api.so" "$build_dir/bin/libraxo_props.so"
