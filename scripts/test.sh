#!/usr/bin/env bash
# Builds and runs every test twice: in an optimised build, and under
# AddressSanitizer with UndefinedBehaviorSanitizer.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
jobs=$(nproc)
run() {
  local dir=$1; shift
  cmake -S "$here" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
}
run "$here/build/release" -DCMAKE_BUILD_TYPE=Release
# Line tables are all a sanitizer report needs to name file and line; full
# debug information would make this tree three times the size. The
# benchmarks are not run here, so they are not built.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run "$here/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DOMBRY_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DOMBRY_BENCH=OFF
