#!/bin/sh
# Set-up, build, then the suite's main job on the sample data in the repository:
# the sample job's cutting lists open in the workbook shell, whose Tools ▸
# Macros runs the add-ins with the assembled install folder.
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
run build/install/fenestrix-shell --install "$PWD/build/install" samples/sample-job.xlsx
