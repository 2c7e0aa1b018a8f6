#!/usr/bin/env bash
# Installs what Kavrel needs (only what is missing) and builds it into build/.
# KAVREL_TESTS=1 also installs and builds what the tests need.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KAVREL_BUILD_DIR:-build}

# To build and run the window and the command-line tool.
packages=(g++ make cmake pkg-config libfltk1.3-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev)
# To run the tests: the encoders that make test videos, a virtual display, X events as a
# person makes them (XTest) and a window manager to make them under, the fuzzers,
# dpkg-dev for the package check, strace to hold a worker in its renames, and a
# browser (driven from Python) to open reports in; pandas runs the README's table of bins.
[ -n "${KAVREL_TESTS:-}" ] &&
  packages+=(libgtest-dev ffmpeg xvfb xauth xdotool libxtst-dev openbox x11-utils clang libclang-rt-14-dev dpkg-dev file strace
             chromium python3 python3-pandas)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  source scripts/apt.sh
  apt_install "${missing[@]}"
fi

options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
# run.sh after test.sh keeps the tests built: turning them off would only make the next test.sh build them again.
if [ -n "${KAVREL_TESTS:-}" ]; then
  options+=(-DBUILD_TESTING=ON)
elif [ ! -f "$build_dir/CMakeCache.txt" ]; then
  options+=(-DBUILD_TESTING=OFF)
fi
[ -n "${CI:-}" ] && options+=(-DKAVREL_WERROR=ON)
[ -n "${KAVREL_SANITIZE:-}" ] && options+=(-DKAVREL_SANITIZE=ON)
[ -n "${KAVREL_TSAN:-}" ] && options+=(-DKAVREL_TSAN=ON -DKAVREL_GUI=OFF)
compiler=()
[ -n "${KAVREL_FUZZ:-}" ] && options+=(-DKAVREL_FUZZ=ON) && compiler=(env CXX=clang++)
"${compiler[@]}" cmake -S . -B "$build_dir" "${options[@]}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
