#!/usr/bin/env bash
# Fuzzes every reader of outside input with libFuzzer (clang 14, AddressSanitizer and
# UndefinedBehaviorSanitizer) in a tree of its own, build-fuzz/, and prints per target the inputs
# tried, the crashes, the sanitizer reports and the time taken.
#   reliability/fuzz.sh [--runs N] [--jobs J] [--max-len BYTES] [--update-corpus] [target...]
# --runs: inputs per target (default 10 000 000). --jobs: targets fuzzed at once (default 1).
# Targets: the names under fuzz/corpus/ (default all).
# Each target starts from its corpus in fuzz/corpus/<target>/ and grows a working copy in
# build-fuzz/fuzz-runs/<target>/, in rounds of at most 5 minutes; after each round the line
# "<target>: N of M inputs ..." is added to build-fuzz/fuzz-runs/<target>/progress. A target stops at
# its first crash; the input is in build-fuzz/fuzz-runs/<target>/artifacts/ and the report in its fuzz.log.
# --update-corpus merges the inputs that reached new code into fuzz/corpus/<target>/ after the run
# (commit it; CI replays it).
# On a fresh Debian 12 machine, as root, this installs clang and its runtime first (setup.sh --fuzz).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
runs=10000000
jobs=1
max_len=8192
round_seconds=300
update=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2;;
    --jobs) jobs=$2; shift 2;;
    --max-len) max_len=$2; shift 2;;
    --update-corpus) update=1; shift;;
    -h|--help) sed -n '2,15p' "$0"; exit 0;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2;;
    *) targets+=("$1"); shift;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

"$root/scripts/setup.sh" --fuzz --no-build
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug \
    "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DZUV_FUZZ=ON -DZUV_BUILD_TESTS=OFF >/dev/null
fi
build_targets=()
for t in "${targets[@]}"; do build_targets+=(--target "fuzz_$t"); done
cmake --build "$build" --parallel "$(nproc)" "${build_targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0:symbolize=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/ubsan.supp"
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=$symbolizer
export QT_QPA_PLATFORM=offscreen

# Fuzzes one target in rounds until it has tried $runs inputs or crashed; writes its result line.
fuzz_target() {
  local t=$1 work="$build/fuzz-runs/$1"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts" "$work/tmp"
  local log="$work/fuzz.log" start tried=0 round=0 status=0 n
  start=$(date +%s)
  while [ "$tried" -lt "$runs" ]; do
    round=$((round + 1))
    # The target's own log lines go nowhere (-close_fd_mask=2); libFuzzer's lines and every
    # sanitizer report still reach the log. Each process gets its own temporary folder.
    TMPDIR="$work/tmp" "$build/fuzz/fuzz_$t" -runs=$((runs - tried)) -max_total_time=$round_seconds \
      -max_len="$max_len" -timeout=60 -rss_limit_mb=2560 -close_fd_mask=2 -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/" "$work/corpus" "$root/fuzz/corpus/$t" >"$work/round.log" 2>&1 || status=$?
    { echo "=== round $round"; cat "$work/round.log"; } >>"$log"
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/round.log" | tail -1)
    tried=$((tried + ${n:-0}))
    echo "$t: $tried of $runs inputs after $(($(date +%s) - start)) s, round $round exit $status" >>"$work/progress"
    [ "$status" = 0 ] && [ "${n:-0}" -gt 0 ] || break
  done
  local crashes reports
  # A slow unit (over 10 s, which a loaded machine also gives) is kept for a look but is no crash; an
  # input that runs a minute is a hang (the devserver's password hash alone takes 10 000 rounds).
  crashes=$(find "$work/artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  reports=$(grep -cE '^==[0-9]+==ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:' "$log" || true)
  printf '%-16s %12s %8s %18s %8ss   exit %s\n' "$t" "$tried" "$crashes" "$reports" "$(($(date +%s) - start))" \
    "$status" >"$work/result"
  cat "$work/result"
  if [ $update = 1 ] && [ "$status" = 0 ]; then
    TMPDIR="$work/tmp" "$build/fuzz/fuzz_$t" -merge=1 -max_len="$max_len" -close_fd_mask=2 \
      "$root/fuzz/corpus/$t" "$work/corpus" >"$work/merge.log" 2>&1
    echo "fuzz.sh: $t: corpus now $(find "$root/fuzz/corpus/$t" -type f | wc -l) files"
  fi
  [ "$status" = 0 ] && [ "$crashes" = 0 ] && [ "$reports" = 0 ]
}

failed=0
running=0
for t in "${targets[@]}"; do
  echo "fuzz.sh: $t: $runs inputs, log $build/fuzz-runs/$t/fuzz.log"
  fuzz_target "$t" &
  running=$((running + 1))
  if [ $running -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ $running -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done

echo
printf '%-16s %12s %8s %18s %9s\n' target inputs crashes "sanitizer reports" time
for t in "${targets[@]}"; do cat "$build/fuzz-runs/$t/result"; done
exit $failed
