#!/usr/bin/env bash
# Builds the fuzz targets in fuzz/ with clang, libFuzzer and the address and
# undefined-behaviour sanitizers, then runs each for a fixed budget from its
# seed corpus and dictionary. Any crash, leak, hang (an input slower than
# FUZZ_TIMEOUT seconds), memory blow-up, sanitizer report or failed check of
# a target fails the script.
#
#   scripts/fuzz.sh                 every target, FUZZ_SECONDS (60) each
#   scripts/fuzz.sh workbook        one target
#   FUZZ_JOBS=8 FUZZ_SECONDS=3600 scripts/fuzz.sh build_method
#                                   the long mode: 8 processes for an hour
#
# Environment: FUZZ_SECONDS (run time per target), FUZZ_RUNS (a number of
# executions instead of a time, e.g. 10000000), FUZZ_TIMEOUT (seconds per
# input, 5), FUZZ_RSS_MB (memory limit, 2048), FUZZ_SEED (1; a fixed seed
# makes CI runs repeatable, 0 picks one at random), FUZZ_BUILD_DIR (build/fuzz),
# FUZZ_JOBS (the long mode: that many fuzzing processes under libFuzzer's
# -fork, which go on past a finding and save each one; at the end the inputs
# they found are merged with the seeds into a minimal corpus).
# Inputs the fuzzer finds go to $FUZZ_BUILD_DIR/corpus/<target>, never into
# the seed corpus; a failing input is saved in $FUZZ_BUILD_DIR/artifacts.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$here/build/fuzz}
seconds=${FUZZ_SECONDS:-60}
runs=${FUZZ_RUNS:-}
timeout=${FUZZ_TIMEOUT:-5}
rss=${FUZZ_RSS_MB:-2048}
seed=${FUZZ_SEED:-1}
jobs=${FUZZ_JOBS:-}
all_targets=(object_file build_method host_value workbook)
if [ $# -gt 0 ]; then targets=("$@"); else targets=("${all_targets[@]}"); fi

# clang and its runtime libraries (libFuzzer, the sanitizers).
missing=()
for p in clang libclang-rt-14-dev cmake make; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOMBRY_FUZZ=ON -DOMBRY_TESTS=OFF -DOMBRY_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_targets -j"$(nproc)"

# No stacks are recorded for allocations and frees (malloc_context_size=0):
# recording them took a sixth of the model target's time. A report still
# shows where a fault happened; replaying the saved input (fuzz/README.md)
# with the sanitizers' defaults shows where the memory came from.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1:malloc_context_size=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/artifacts" "$build/logs"
passed=0
failed=0
for target in "${targets[@]}"; do
  binary="$build/fuzz/bin/fuzz_$target"
  seeds="$here/fuzz/corpus/$target"
  if [ ! -x "$binary" ] || [ ! -d "$seeds" ]; then
    echo "fuzz $target: no such target" >&2
    failed=$((failed + 1))
    continue
  fi
  work="$build/corpus/$target"
  log="$build/logs/$target.log"
  mkdir -p "$work"
  # A time budget also bounds the whole run, in case the fuzzer itself hangs.
  budget=(-max_total_time="$seconds")
  guard=(timeout --signal=KILL "$((seconds * 2 + 300))")
  if [ -n "$runs" ]; then
    budget=(-runs="$runs")
    guard=()
  fi
  # The long mode: the processes go on past a finding; any artifact fails the run.
  long=()
  if [ -n "$jobs" ]; then
    long=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  fi
  rm -f "$build/artifacts/$target-"*
  # The workbook target: books up to 1 KB (every seed is one), which reach
  # the same coverage as longer ones at a third more runs a second, and a
  # shorter list of rare features for the fuzzer to keep (a book touches
  # tens of thousands of them, and looking each up in a long list took half
  # the time).
  # The model target keeps the same shorter list: its inputs touch twenty
  # thousand features, and the bookkeeping took a quarter of its time. It
  # also weighs each input by how fast it runs: one in fifty of its inputs
  # (steep curves integrated point by point, fits on 130 B-splines) takes
  # over 5 ms and three quarters of the time, and mutating those less often
  # doubles the inputs a second at about the same coverage.
  rare=(-entropic_feature_frequency_threshold=8 -entropic_number_of_rarest_features=50)
  tuning=()
  case "$target" in
    workbook) tuning=(-max_len=1024 "${rare[@]}") ;;
    build_method) tuning=("${rare[@]}" -entropic_scale_per_exec_time=1) ;;
  esac
  # The first corpus folder takes the new inputs; the seeds are only read.
  status=0
  (cd "$build" && "${guard[@]}" "$binary" "${budget[@]}" "${long[@]}" "${tuning[@]}" -timeout="$timeout" -rss_limit_mb="$rss" \
    -seed="$seed" -dict="$here/fuzz/$target.dict" -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 \
    "$work" "$seeds") >"$log" 2>&1 </dev/null || status=$?
  if [ -n "$jobs" ]; then
    if ls "$build/artifacts/$target-"* >/dev/null 2>&1; then status=1; fi
    # Keep only the inputs that add coverage to the seeds.
    merged="$build/corpus/$target.merged"
    rm -rf "$merged" && mkdir -p "$merged"
    "$binary" -merge=1 -timeout="$timeout" -rss_limit_mb="$rss" "$merged" "$seeds" "$work" >>"$log" 2>&1 </dev/null &&
      rm -rf "$work" && mv "$merged" "$work"
  fi
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE|^INFO: fuzzed for|^#[0-9]+: cov' "$log" | tail -1 || true)
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    echo "fuzz $target: ok, ${done_line:-no summary}"
  else
    failed=$((failed + 1))
    echo "fuzz $target: FAILED (exit $status); log $log" >&2
    grep -vE '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse|RELOAD)' "$log" | tail -60 >&2
    for artifact in $(grep -oE "Test unit written to [^ ]+" "$log" | sed 's/Test unit written to //' | sort -u | tail -5); do
      if [ -f "$artifact" ]; then
        echo "input ($artifact, $(wc -c <"$artifact") bytes) in hex:" >&2
        od -An -tx1 -v "$artifact" | head -40 >&2
      fi
    done
    if [ -n "$jobs" ]; then
      echo "findings of the long run:" >&2
      ls "$build/artifacts/$target-"* >&2 || true
    fi
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
