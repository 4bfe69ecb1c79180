#!/usr/bin/env bash
# Fuzzes every target of tests/fuzz with libFuzzer under ASan and UBSan, all
# targets side by side, in build-fuzz (clang-14).
#   scripts/fuzz.sh            the short run: 30 seconds per target
#   scripts/fuzz.sh SECONDS    a run of SECONDS per target (600 for the long run)
# A run of up to 60 seconds starts from the committed seeds alone, so it stays
# within its time; a longer one goes on from the inputs of earlier long runs.
# Inputs found go to build-fuzz/corpus/<target> (build-fuzz/short/<target> for
# a short run), beside the committed seeds in tests/fuzz/corpus/<target>; a
# crash, leak, timeout or sanitizer report is kept in build-fuzz/findings/<target>/
# and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ensure_packages cmake make clang-14 libclang-rt-14-dev libjpeg62-turbo-dev libgtest-dev

seconds=${1:-30}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS]" >&2
  exit 2
fi
corpus=corpus
[ "$seconds" -le 60 ] && corpus=short
build=build-fuzz
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DLSYS_FUZZ=ON -DLSYS_GUI=OFF -DLSYS_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_all -j"$jobs"

targets=()
for source in tests/fuzz/Fuzz*.cpp; do
  name=$(basename "$source" .cpp)
  name=${name#Fuzz}
  [ "$name" = Replay ] && continue
  targets+=("$(echo "$name" | tr '[:upper:]' '[:lower:]')")
done

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Findings of an earlier run were reported by it; this run keeps only its own.
rm -rf "$build/findings"
[ "$corpus" = short ] && rm -rf "$build/short"
mkdir -p "$build/fuzz-logs"
pids=()
for name in "${targets[@]}"; do
  mkdir -p "$build/$corpus/$name" "$build/findings/$name"
  dict=()
  [ -f "tests/fuzz/$name.dict" ] && dict=(-dict="tests/fuzz/$name.dict")
  # -timeout: one input that takes 10 s is a hang; -rss_limit_mb: runaway memory.
  "$build/tests/fuzz/fuzz_$name" "$build/$corpus/$name" "tests/fuzz/corpus/$name" "${dict[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -artifact_prefix="$build/findings/$name/" -print_final_stats=1 \
    >"$build/fuzz-logs/$name.log" 2>&1 &
  pids+=($!)
done

failed=0
printf '%-12s %8s %12s %12s %8s\n' target status executions corpus-files findings
for i in "${!targets[@]}"; do
  name=${targets[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-logs/$name.log" | tail -1)
  files=$(find "$build/$corpus/$name" "tests/fuzz/corpus/$name" -type f | wc -l)
  findings=$(find "$build/findings/$name" -type f | wc -l)
  printf '%-12s %8s %12s %12s %8s\n' "$name" "$status" "${executions:-?}" "$files" "$findings"
  if [ "$status" -ne 0 ]; then
    failed=1
    echo "--- fuzz_$name failed; the end of $build/fuzz-logs/$name.log:" >&2
    tail -40 "$build/fuzz-logs/$name.log" >&2
  fi
done
exit "$failed"
