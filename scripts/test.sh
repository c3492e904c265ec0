#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite.
# Usage: scripts/test.sh [--sanitize] [ctest arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

dir="$root/build"
build_args=()
if [ "${1:-}" = "--sanitize" ]; then
  dir="$root/build-sanitize"
  build_args=(--sanitize)
  shift
fi
"$root/scripts/build.sh" "${build_args[@]}"

export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp"
cd "$dir"
ctest --output-on-failure -j "${GC_JOBS:-$(nproc)}" --timeout 300 "$@"
