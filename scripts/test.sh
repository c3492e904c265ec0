#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite.
# Usage: scripts/test.sh [--sanitize|--tsan] [ctest arguments...]
# --tsan builds with the thread sanitizer and runs the suites where threads meet: the loader
# threads, the packs, HTTP, audio, the network manager and the sockets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

dir="$root/build"
build_args=()
ctest_args=()
if [ "${1:-}" = "--sanitize" ]; then
  dir="$root/build-sanitize"
  build_args=(--sanitize)
  shift
elif [ "${1:-}" = "--tsan" ]; then
  dir="$root/build-tsan"
  build_args=(--tsan engine_tests gamecore_tests sockets_tests desktop_tests)
  threaded='^(TextureCache|CAsynLoader|CAsynMgr|CLoadMgr|LoadingScript|Assets|HttpClient|CHttpGetMgr|AudioEngine|Formats/AudioFormat|CSoundMgr|CVoiceChatMgr|Connection|AsyncConnect|Send|Pump|Framing|Chaos|TcpSocket|SocketHandler|DesktopDevice|PackageExtractor)'
  # The real-JVM tests stay out: the JVM is not built for the sanitizer and its own threads race.
  ctest_args=(-R "$threaded" -E "Java")
  shift
fi
"$root/scripts/build.sh" "${build_args[@]}"

export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp"
export TSAN_OPTIONS="suppressions=$root/tests/support/tsan.supp halt_on_error=1 second_deadlock_stack=1"
cd "$dir"
ctest --output-on-failure -j "${GC_JOBS:-$(nproc)}" --timeout 300 "${ctest_args[@]}" "$@"
