#!/usr/bin/env bash
# Fuzzes every reader of outside input with libFuzzer (clang 14, AddressSanitizer and
# UndefinedBehaviorSanitizer) in a tree of its own, build-fuzz/, toward a budget of inputs per target
# that adds up over every run, on any machine, in any session.
#   reliability/fuzz.sh [--runs N] [--for SECONDS] [--jobs J] [--shards K] [--max-len BYTES]
#                       [--update-corpus] [--summary] [target...]
# --runs: the budget of inputs per target, counted over all runs (default 10 000 000); a target that
#   has reached it is skipped. --for: stop every target after this many seconds of this run (default:
#   no limit). --jobs: fuzzing processes at once (default 1; 2 on a two-core machine). --shards: the
#   processes each target runs at once, sharing its count and corpus (default 1; --jobs 2 --shards 2
#   puts both cores of a two-core machine on one slow target). --summary: only print the figures so
#   far. Targets: the names under fuzz/corpus/ (default all, in that order).
# The count: fuzz/progress/<target>.tsv (in the repository: commit it with the corpus) gets one line
# per round of at most 10 minutes: date, commit, inputs, crashes, sanitizer reports, seconds, exit
# status. The summary adds the lines up, so a later run, a restart after an interruption or another
# session continues the count; a round cut short (Ctrl-C) counts nothing. When a target's reading code
# changes much, start its count anew by removing its file.
# Each target starts from its corpus in fuzz/corpus/<target>/ and a working copy that grows in
# build-fuzz/fuzz-runs/<target>/corpus/ (kept between runs), logs to build-fuzz/fuzz-runs/<target>/fuzz.log
# and stops at its first crash: the input is in build-fuzz/fuzz-runs/<target>/artifacts/ and the report
# in fuzz.log.
# --update-corpus merges the inputs that reached a new edge into fuzz/corpus/<target>/ after the run
# (each file at most --max-len bytes, 4096 unless told; commit it: CI replays it).
# On a fresh Debian 12 machine, as root, this installs clang and its runtime first (setup.sh --fuzz).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
ledger_dir="$root/fuzz/progress"
runs=10000000
seconds=0
jobs=1
shards=1
max_len=4096
round_seconds=600
update=0
summary_only=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2;;
    --for) seconds=$2; shift 2;;
    --jobs) jobs=$2; shift 2;;
    --shards) shards=$2; shift 2;;
    --max-len) max_len=$2; shift 2;;
    --update-corpus) update=1; shift;;
    --summary) summary_only=1; shift;;
    -h|--help) sed -n '2,25p' "$0"; exit 0;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2;;
    *) targets+=("$1"); shift;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

# Sums of a target's ledger: inputs crashes reports seconds rounds.
totals() {
  local file="$ledger_dir/$1.tsv"
  if [ -f "$file" ]; then
    awk -F'\t' '!/^#/ && NF >= 7 { i += $3; c += $4; r += $5; s += $6; n++ } END { printf "%d %d %d %d %d\n", i, c, r, s, n }' "$file"
  else
    echo "0 0 0 0 0"
  fi
}

summary() {
  printf '%-16s %12s %8s %18s %10s %7s\n' target inputs crashes "sanitizer reports" seconds rounds
  local t inputs crashes reports secs rounds
  for t in "${targets[@]}"; do
    read -r inputs crashes reports secs rounds < <(totals "$t")
    printf '%-16s %12s %8s %18s %10s %7s%s\n' "$t" "$inputs" "$crashes" "$reports" "$secs" "$rounds" \
      "$([ "$inputs" -ge "$runs" ] && [ "$crashes" = 0 ] && [ "$reports" = 0 ] && echo '   done')"
  done
  echo "(all runs so far, from fuzz/progress/; budget $runs inputs per target)"
}

if [ $summary_only = 1 ]; then
  summary
  exit 0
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
mkdir -p "$ledger_dir"
commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
git -C "$root" diff --quiet HEAD -- src tools 'fuzz/*.cpp' 'fuzz/*.h' 'fuzz/CMakeLists.txt' 2>/dev/null || commit="$commit+changes"
started=$(date +%s)

# Fuzzes one target in rounds until its ledger reaches $runs inputs, the time is up or it crashed.
# Shard 1 works in fuzz-runs/<target>/; a further shard i in fuzz-runs/<target>.shard<i>/, reads
# shard 1's corpus as well and adds its rounds to the same ledger (one short appended line each).
fuzz_target() {
  local t=$1 shard=$2 first="$build/fuzz-runs/$1" work="$build/fuzz-runs/$1" ledger="$ledger_dir/$1.tsv"
  local shared=()
  if [ "$shard" -gt 1 ]; then
    work="$first.shard$shard"
    shared=("$first/corpus")
  fi
  mkdir -p "$work/corpus" "$work/artifacts" "$work/tmp" "$first/corpus"
  [ -f "$ledger" ] || printf '# date\tcommit\tinputs\tcrashes\tsanitizer reports\tseconds\texit\n' >"$ledger"
  local log="$work/fuzz.log" status=0 n limit crashes reports round_start tried
  while :; do
    read -r tried _ < <(totals "$t")
    [ "$tried" -lt "$runs" ] || break
    limit=$round_seconds
    if [ "$seconds" -gt 0 ]; then
      limit=$((started + seconds - $(date +%s)))
      [ "$limit" -le "$round_seconds" ] || limit=$round_seconds
      [ "$limit" -ge 10 ] || break
    fi
    round_start=$(date +%s)
    touch "$work/round-start"
    # The target's own log lines go nowhere (-close_fd_mask=2); libFuzzer's lines and every
    # sanitizer report still reach the log. Each process gets its own temporary folder.
    status=0
    TMPDIR="$work/tmp" "$build/fuzz/fuzz_$t" -runs=$((runs - tried)) -max_total_time="$limit" \
      -max_len="$max_len" -timeout=60 -rss_limit_mb=2560 -close_fd_mask=2 -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/" "$work/corpus" "${shared[@]}" "$root/fuzz/corpus/$t" \
      >"$work/round.log" 2>&1 || status=$?
    { echo "=== $(date -u +%FT%TZ) $commit"; cat "$work/round.log"; } >>"$log"
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/round.log" | tail -1)
    # A slow unit (over 10 s, which a loaded machine also gives) is kept for a look but is no crash; an
    # input that runs a minute is a hang.
    crashes=$(find "$work/artifacts" -type f -newer "$work/round-start" \
      \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
    reports=$(grep -cE '^==[0-9]+==ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:' "$work/round.log" || true)
    # A crash before libFuzzer's final figures: the inputs of the round are not known, one is counted.
    [ -n "$n" ] || n=$((status != 0 ? 1 : 0))
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$(date -u +%FT%TZ)" "$commit" "$n" "$crashes" "$reports" \
      "$(($(date +%s) - round_start))" "$status" >>"$ledger"
    [ "$status" = 0 ] && [ "$n" -gt 0 ] || break
  done
  if [ $update = 1 ] && [ "$status" = 0 ]; then
    # Only inputs that reach a new edge join the repository's corpus: counting hit counts as well
    # (libFuzzer's default) added a thousand html inputs in one run, which the working copy keeps.
    # One shard merges at a time, so that two do not add inputs for the same new edge.
    flock "$first/merge.lock" env TMPDIR="$work/tmp" "$build/fuzz/fuzz_$t" -merge=1 -use_counters=0 \
      -max_len="$max_len" -close_fd_mask=2 "$root/fuzz/corpus/$t" "$work/corpus" >"$work/merge.log" 2>&1
    echo "fuzz.sh: $t: corpus now $(find "$root/fuzz/corpus/$t" -type f | wc -l) files"
  fi
  read -r _ crashes reports _ < <(totals "$t")
  [ "$status" = 0 ] && [ "$crashes" = 0 ] && [ "$reports" = 0 ]
}

failed=0
running=0
for t in "${targets[@]}"; do
  echo "fuzz.sh: $t: toward $runs inputs, log $build/fuzz-runs/$t/fuzz.log"
  for ((shard = 1; shard <= shards; shard++)); do
    fuzz_target "$t" "$shard" &
    running=$((running + 1))
    if [ $running -ge "$jobs" ]; then
      wait -n || failed=1
      running=$((running - 1))
    fi
  done
done
while [ $running -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done

echo
summary
exit $failed
