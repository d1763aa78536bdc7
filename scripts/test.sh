#!/bin/sh
# Set-up, build and the whole test suite (widget tests run offscreen).
set -e
cd "$(dirname "$0")/.."
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)"
