#!/usr/bin/env bash
# Installs what Kavrel needs (only what is missing) and builds it into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake pkg-config libfltk1.3-dev libavformat-dev libavcodec-dev libswscale-dev
          libavutil-dev libgtest-dev ffmpeg xvfb xauth xdotool clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build_dir=${KAVREL_BUILD_DIR:-build}
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
[ -n "${CI:-}" ] && options+=(-DKAVREL_WERROR=ON)
[ -n "${KAVREL_SANITIZE:-}" ] && options+=(-DKAVREL_SANITIZE=ON)
compiler=()
[ -n "${KAVREL_FUZZ:-}" ] && options+=(-DKAVREL_FUZZ=ON) && compiler=(env CXX=clang++)
"${compiler[@]}" cmake -S . -B "$build_dir" "${options[@]}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
