#!/usr/bin/env bash
# Builds one benchmark in its own Release tree (build-bench/, no sanitizers) and runs it with folders
# of its own, as the tests run. Figures go to stdout; the program's log lines to
# build-bench/bench-<name>.log.
#   bench/run.sh <name> [argument...]     e.g. bench/run.sh recovery --runs 5
# Names: download, mcq, reader, recovery, search, startup (the program's start to its first frame and
# its peak memory, against a bare Material window: bench/run.sh startup [--runs N] [--settle MS]).
# Quote ratios against the baseline each benchmark measures in the same run: absolute times on a
# shared machine drift from minute to minute.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: bench/run.sh <name> [argument...]  (names: the folders of bench/)" >&2; exit 2; }
name=$1
shift
[ -d "$root/bench/$name" ] || { echo "bench/run.sh: no benchmark named $name" >&2; exit 2; }
build="$root/build-bench"
"$root/scripts/setup.sh" --build-dir "$build" --type Release --target "zuv_bench_$name" >&2
echo "bench/run.sh: $name on $(git -C "$root" rev-parse --short HEAD)$(git -C "$root" diff --quiet HEAD || echo ' (with uncommitted changes)'), $(nproc) cores, load average $(cut -d" " -f1-3 /proc/loadavg)"
"$root/tests/support/run-isolated.sh" "$build/tests/test-environment" QT_QPA_PLATFORM=offscreen -- \
  "$build/bench/zuv_bench_$name" "$@" 2>"$build/bench-$name.log"
