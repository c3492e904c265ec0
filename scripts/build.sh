#!/usr/bin/env bash
# Configures and builds the project. Usage: scripts/build.sh [--sanitize|--tsan] [target...]
# Build folders: build/ (RelWithDebInfo), build-sanitize/ (address + undefined behaviour) and
# build-tsan/ (threads).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

build_type=RelWithDebInfo
dir="$root/build"
if [ "${1:-}" = "--sanitize" ]; then
  build_type=Sanitize
  dir="$root/build-sanitize"
  shift
elif [ "${1:-}" = "--tsan" ]; then
  build_type=Tsan
  dir="$root/build-tsan"
  shift
fi

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

jobs=${GC_JOBS:-$(nproc)}
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DGC_WERROR="$werror"
else
  cmake "$dir" -DGC_WERROR="$werror" >/dev/null
fi
if [ $# -gt 0 ]; then
  cmake --build "$dir" -j "$jobs" --target "$@"
else
  cmake --build "$dir" -j "$jobs"
fi
