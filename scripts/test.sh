#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, then the same tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the thread-safety tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1   # debug builds of another clone of the tree may share the cache
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime   # precompiled headers

configure_and_build() {
  local dir=$1 target=$2; shift 2
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j"$jobs" --target "$target"
}

configure_and_build build all
(cd build && ctest --output-on-failure -j"$jobs")

if [ "${ROSTVERK_SKIP_SANITIZERS:-0}" != "1" ]; then
  # Every test again with AddressSanitizer and UndefinedBehaviorSanitizer. The host test loads
  # the instrumented module into the normal build's host program, so the framework's hosting
  # modules are compiled only once. The unit tests run as a few shards of the whole suite, since
  # each instrumented process takes a second to start; LeakSanitizer checks every process at exit.
  configure_and_build build-asan all -DROSTVERK_SANITIZE=address,undefined -DROSTVERK_BUILD_BENCH=OFF \
      -DROSTVERK_TEST_SHARDS=16 \
      -DROSTVERK_HOST_TEST_PROGRAM="$PWD/build/rostverk_host_test_artefacts/RelWithDebInfo/rostverk_host_test"
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --output-on-failure -j"$jobs")

  # What runs on several threads at once, under ThreadSanitizer: that build compiles only those tests.
  configure_and_build build-tsan rostverk_tests -DROSTVERK_SANITIZE=thread -DROSTVERK_TESTS=threads
  (cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
      ctest --output-on-failure -j"$jobs" --no-tests=error)
fi
