#!/bin/sh
# Configures and builds into build/ (Release with debug info).
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh
# ccache keeps compiled objects between builds and work trees of this machine.
LAUNCHER=""
if command -v ccache >/dev/null 2>&1; then
  LAUNCHER="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
  export CCACHE_BASEDIR="$(cd .. && pwd)" CCACHE_NOHASHDIR=1
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $LAUNCHER >/dev/null
cmake --build build -j"$(nproc)"
