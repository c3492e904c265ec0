#!/usr/bin/env bash
# Profiles one benchmark where its time goes: the hottest functions of the benchmarks that match
# the filter, from perf samples on one pinned core. Usage: scripts/bench-profile.sh BENCH FILTER
# (for example: scripts/bench-profile.sh net_bench MsgCoderEncode). Needs perf (Debian: linux-perf).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 2 ] || { echo "usage: $0 BENCH FILTER" >&2; exit 2; }
command -v perf >/dev/null || { echo "perf is not installed (Debian package linux-perf)" >&2; exit 1; }
bench=$(find "$root/build/bench" -name "$1" -type f -perm -u+x | head -1)
[ -n "$bench" ] || { echo "no benchmark $1: build it with scripts/build.sh $1" >&2; exit 1; }
data=$(mktemp)
trap 'rm -f "$data"' EXIT
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
perf record -q -o "$data" taskset -c "${GC_BENCH_CORE:-1}" "$bench" --benchmark_filter="$2" --benchmark_min_time=1 >/dev/null 2>&1
perf report -i "$data" --no-children --stdio 2>/dev/null | grep -E '^ +[0-9]' | head -20
