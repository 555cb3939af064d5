#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*.cpp) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz, and runs each for 30 seconds.
# Fails when a target crashes or a sanitizer reports; the input that did it is
# left in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=30
jobs=$(nproc)
# Edge coverage without tracing comparisons: the stroke part's frame step
# compares every pixel it decays, and tracing each compare would make every
# input five times slower to play.
coverage="-fsanitize=fuzzer-no-link -fno-sanitize-coverage=trace-cmp"

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLANTERNS_WERROR=ON -DLANTERNS_SANITIZE=ON -DLANTERNS_BENCH=OFF \
  -DCMAKE_C_FLAGS="$coverage" -DCMAKE_CXX_FLAGS="$coverage"

targets=()
for source in fuzz/*.cpp; do
  targets+=("fuzz_$(basename "$source" .cpp)")
done
cmake --build build/fuzz -j "$jobs" --target "${targets[@]}"

# Inputs of up to 64 bytes from the first run on: enough for the few items a
# target places at each delicate spot, and quick to play.
mkdir -p build/fuzz/artifacts
for target in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$target
  mkdir -p "$corpus"
  echo "run_fuzzers: $target for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "build/fuzz/bin/$target" -max_total_time="$seconds" -max_len=64 -len_control=0 \
    -artifact_prefix=build/fuzz/artifacts/ -print_final_stats=1 "$corpus"
done
echo "run_fuzzers: ok"
