#!/bin/sh
# Set-up, build, then the suite's main job on the sample data in the repository.
# Without a display it runs under Xvfb.
set -e
cd "$(dirname "$0")/.."
scripts/build.sh
run() {
  if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ] && [ -z "$QT_QPA_PLATFORM" ]; then
    xvfb-run -a "$@"
  else
    "$@"
  fi
}
run build/install/Portico
