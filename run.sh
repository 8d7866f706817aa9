#!/usr/bin/env bash
# Builds Linkshelf into build/ and runs it. Arguments are passed to the
# program (a .bkm file to open, for example).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

# fonts-liberation2 has a font with Arial's metrics, which the window's
# headings use; qt6-wayland lets the program run on a Wayland desktop;
# shared-mime-info and xdg-utils register the .bkm file type; libqt6svg6
# draws the program's icon; ca-certificates lets the link check trust the
# sites a browser trusts.
scripts/install-packages.sh build-essential cmake qt6-base-dev qt6-wayland fonts-liberation2 shared-mime-info xdg-utils \
  pkg-config libx11-dev liblz4-dev libqt6svg6 libcups2-dev libsimdjson-dev libxml2-dev libsqlite3-dev libicu-dev ca-certificates

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLINKSHELF_WERROR=OFF -DLINKSHELF_TESTS=OFF
cmake --build build --parallel "$(nproc)" --target linkshelf

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
Linkshelf is built (build/linkshelf), but there is no display to show its
window on: DISPLAY and WAYLAND_DISPLAY are both empty.

Run it from a desktop session, or on a virtual screen with Xvfb:
  apt-get install xvfb xauth     (as root, or with sudo)
  xvfb-run -a -s "-screen 0 1024x768x24" ./run.sh
MSG
  exit 2
fi

exec build/linkshelf "$@"
