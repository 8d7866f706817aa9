#!/usr/bin/env bash
# Builds Linkshelf with every test into build-test/ (warnings are errors)
# and runs all tests, after checking that the tree matches .clang-format;
# then builds the same again into build-asan/ with the
# address and undefined-behaviour sanitizers (clang-14) and runs every test
# there too. ctest prints the summary of each run; any failure fails the script.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/install-packages.sh build-essential cmake qt6-base-dev libgtest-dev googletest libbenchmark-dev \
  clang-14 libclang-rt-14-dev poppler-utils python3 pkg-config libx11-dev liblz4-dev libqt6svg6 libcups2-dev libsimdjson-dev xvfb xauth trayer xdotool \
  desktop-file-utils shared-mime-info xdg-utils xdg-user-dirs libglib2.0-bin libxml2-dev libxml2-utils libsqlite3-dev libicu-dev openssl clang-format-14 git

# The committed .clang-format holds for the whole tree.
scripts/check-format.sh

jobs="${JOBS:-$(nproc)}"  # JOBS=N to share the machine
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DLINKSHELF_WERROR=ON -DLINKSHELF_TESTS=ON
cmake --build build-test --parallel "$jobs"

# The window tests run on Qt's offscreen platform; no display is needed.
# The link check tests make their TLS certificates with openssl.
(cd build-test && ctest --output-on-failure --parallel "$jobs" --timeout 300)

sanitizers="address,undefined"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DLINKSHELF_WERROR=ON -DLINKSHELF_TESTS=ON \
  -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_CXX_FLAGS="-fsanitize=${sanitizers} -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=${sanitizers}"
cmake --build build-asan --parallel "$jobs"

# Leaks are reported, except the ones Qt's and fontconfig's libraries keep on
# purpose until the process ends (tests/lsan.supp).
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1"
ASAN_OPTIONS+=":detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
(cd build-asan && ctest --output-on-failure --parallel "$jobs" --timeout 600)
