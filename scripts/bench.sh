#!/usr/bin/env bash
# Builds and runs the benchmarks. Usage: scripts/bench.sh [name-filter] [benchmark arguments...]
# Each subsystem's benchmark measures its hot path against a reference in the same run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
filter=${1:-}
[ $# -gt 0 ] && shift
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
for bench in "$root"/build/bench/*/*_bench; do
  case "$(basename "$bench")" in
    *"$filter"*) echo "== $(basename "$bench")"; "$bench" "$@" ;;
  esac
done
