#!/usr/bin/env bash
# Builds Kavrel (installing what is missing) and runs every test.
# Without a display the tests get a virtual one.
set -euo pipefail
cd "$(dirname "$0")"

# Every test runs twice: in the normal build, and in one with the address
# and undefined-behaviour sanitizers, which turn silent memory faults into failures.
on_display() {
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  else
    "$@"
  fi
}
run_tests() { on_display ctest --test-dir "$1" --output-on-failure -j 2; }

export KAVREL_TESTS=1
bash scripts/setup.sh
run_tests build
# The README's run command as written starts the window; installs wait for
# another install holding the package locks (that needs root).
on_display bash tests/readme_run.sh
if [ "$(id -u)" -eq 0 ]; then
  bash tests/setup/apt_waits_for_lock.sh
else
  echo "test.sh: waiting for the package locks needs root to hold them; not checked"
fi
bash tests/package_check.sh build build-cli

# The README's recipes for many videos, run for real: GNU parallel, and a
# Slurm job array on a one-machine cluster (its daemons need root).
videos=$(bash tests/cluster/make_videos.sh build/cluster-videos-in-a-disc)
# shellcheck disable=SC2086
bash tests/cluster/parallel.sh $videos
if [ "$(id -u)" -eq 0 ]; then
  # shellcheck disable=SC2086
  bash tests/cluster/slurm.sh $videos
else
  echo "test.sh: the Slurm recipe needs root to start its daemons; not run"
fi

# Kavrel for Windows, cross-built into its zip and run under Wine against
# this build: identical results, Ctrl-C of a batch, the window seen.
bash scripts/windows.sh --test

KAVREL_BUILD_DIR=build-asan KAVREL_SANITIZE=1 bash scripts/setup.sh
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
run_tests build-asan

# The core's tests under ThreadSanitizer: the decode-ahead thread and its
# owner must never touch the same state at once.
KAVREL_BUILD_DIR=build-tsan KAVREL_TSAN=1 bash scripts/setup.sh
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build-tsan/tests/core_tests

# The fuzz targets, each over its seeds once (bench/fuzz.sh runs them for longer).
KAVREL_BUILD_DIR=build-fuzz KAVREL_FUZZ=1 bash scripts/setup.sh
run_tests build-fuzz
