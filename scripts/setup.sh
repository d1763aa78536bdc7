#!/bin/sh
# Installs every Debian package the build, the tests and the programs need.
# Quick when everything is already present.
set -e
PKGS="cmake ninja-build g++ pkg-config git
qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libsqlite3-dev libgl-dev
libzip-dev zlib1g-dev libicu-dev libgif-dev
libgtest-dev libgmock-dev googletest libbenchmark-dev librapidcheck-dev
fonts-noto-cjk xvfb xauth xdg-utils python3 python3-openpyxl python3-pil python3-ezdxf ccache
qt6-translations-l10n desktop-file-utils openbox xdotool x11-utils poppler-utils libreoffice-calc-nogui python3-uno clang"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq || true
  $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
