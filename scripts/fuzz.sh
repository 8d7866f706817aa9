#!/usr/bin/env bash
# Builds the libFuzzer programs (clang-14, address and undefined-behaviour
# sanitizers) into build-fuzz/ and runs each for a while.
#   scripts/fuzz.sh [SECONDS] [TARGET...]   SECONDS per target, default 60;
#                                           TARGET e.g. data_file (default: all)
#   FUZZ_MERGE=1 scripts/fuzz.sh ...        afterwards, adds the inputs that
#                                           reach new code to tests/fuzz/corpus
# New inputs collect in build-fuzz/corpus/NAME; a crash or failed check
# leaves its input in build-fuzz/findings/. Put such an input into
# tests/fuzz/corpus/NAME/ once it is fixed: the test run replays it from then on.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"  # the command-line target changes its working folder: paths given to it are absolute

seconds="${1:-60}"
shift || true
sanitizers="address,undefined"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLINKSHELF_FUZZ=ON -DLINKSHELF_TESTS=ON \
  -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,${sanitizers} -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=${sanitizers}" >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in tests/fuzz/*_fuzz.cpp; do
    name="$(basename "$source" _fuzz.cpp)"
    targets+=("$name")
  done
fi
cmake --build build-fuzz --parallel "${FUZZ_JOBS:-4}" --target "${targets[@]/%/_fuzz}" >/dev/null

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p build-fuzz/findings
status=0
for name in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$name" "tests/fuzz/corpus/$name"
  echo "== $name: ${seconds}s"
  if ! "$root/build-fuzz/tests/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$root/build-fuzz/findings/${name}-" \
      "$root/build-fuzz/corpus/$name" "$root/tests/fuzz/corpus/$name" 2>"build-fuzz/$name.log"; then
    echo "!! $name found a failure: see build-fuzz/$name.log and build-fuzz/findings/"
    status=1
  fi
  grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "build-fuzz/$name.log" | tail -2 || true
  if [ "${FUZZ_MERGE:-0}" = 1 ]; then
    "$root/build-fuzz/tests/${name}_fuzz" -merge=1 "$root/tests/fuzz/corpus/$name" "$root/build-fuzz/corpus/$name" \
      2>>"build-fuzz/$name.log" || status=1
  fi
done
exit "$status"
