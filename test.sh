#!/usr/bin/env bash
# Builds Linkshelf with every test into build-test/ (warnings are errors)
# and runs all tests; ctest prints the summary.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/install-packages.sh build-essential cmake qt6-base-dev libgtest-dev googletest libbenchmark-dev poppler-utils python3 \
  pkg-config libx11-dev liblz4-dev xvfb xauth trayer xdotool \
  desktop-file-utils shared-mime-info xdg-utils xdg-user-dirs libglib2.0-bin

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DLINKSHELF_WERROR=ON -DLINKSHELF_TESTS=ON
cmake --build build-test --parallel "$(nproc)"

# The window tests run on Qt's offscreen platform; no display is needed.
cd build-test
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
