#!/usr/bin/env bash
# Builds Linkshelf with every test into build-test/ (warnings are errors)
# and runs all tests; ctest prints the summary.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

# xvfb, trayer and xdotool: the tray and window-list tests run on a private X
# server with an XEmbed tray and click through it.
scripts/install-packages.sh build-essential cmake pkg-config qt6-base-dev libgtest-dev googletest libbenchmark-dev \
  libx11-dev liblz4-dev xvfb xauth trayer xdotool

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DLINKSHELF_WERROR=ON -DLINKSHELF_TESTS=ON
cmake --build build-test --parallel "$(nproc)"

# The window tests run on Qt's offscreen platform; no display is needed. x11_tests
# starts its own Xvfb and trayer.
cd build-test
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
