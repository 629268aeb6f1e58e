#!/usr/bin/env bash
# Runs one libFuzzer target under ASan and UBSan from its seed corpus.
# usage: scripts/fuzz.sh TARGET [SECONDS]   (TARGET with or without "_fuzz")
# FUZZ_ARGS adds libFuzzer options (e.g. FUZZ_ARGS=-malloc_limit_mb=100).
# Builds the target in build-fuzz/ (clang) when needed; new inputs go to
# build-fuzz/corpus/TARGET/, crashes to build-fuzz/crashes/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:?usage: scripts/fuzz.sh TARGET [SECONDS]}"
target="${target%_fuzz}_fuzz"
seconds="${2:-600}"
build="${FUZZ_BUILD_DIR:-build-fuzz}"
if [ ! -f fuzz/"$target".cpp ]; then
  echo "no such fuzz target: $target (see fuzz/*_fuzz.cpp)" >&2
  exit 2
fi
if [ ! -f "$build"/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBREVANO_FUZZ=ON -DBREVANO_BENCH=OFF -DBUILD_TESTING=OFF
fi
cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-2}" --target "$target"
work="$build/corpus/$target"
crashes="$build/crashes/$target"
mkdir -p "$work" "$crashes"
if [ -d fuzz/corpus/"$target" ]; then cp -n fuzz/corpus/"$target"/* "$work"/ 2>/dev/null || true; fi
export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
# Leaks kept by system libraries until exit, as in the test suite.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}"
# shellcheck disable=SC2086
exec "$build/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2560 -timeout=30 \
  -print_final_stats=1 -artifact_prefix="$crashes/" ${FUZZ_ARGS:-} "$work"
