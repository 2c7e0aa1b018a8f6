#!/bin/bash
# Builds Kavrel for 64-bit Windows here, with Debian's MinGW-w64: kavrel.exe,
# kavrel-mark.exe and kavrel-score.exe, FFmpeg's DLLs (LGPL: a lab may
# replace them) and the README, zipped as kavrel-<version>-windows-x64.zip
# in build-windows/. FFmpeg and FLTK are built once into a cache
# (scripts/windows-deps.sh). With --test, the core and CLI test suites are
# built too and run under Wine, then the programs against this machine's
# own build (tests/windows/wine_check.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/apt.sh"
prefix=$(bash "$here/scripts/windows-deps.sh" | tail -n 1)
build=${KAVREL_WINDOWS_BUILD:-$here/build-windows}
testing=OFF
if [ "${1:-}" = "--test" ]; then
  # This machine's build to compare with, and what the tests need (GoogleTest's
  # sources, FFmpeg's encoders); quick when there.
  KAVREL_TESTS=1 bash "$here/scripts/setup.sh" >&2
  command -v wine >/dev/null && command -v xvfb-run >/dev/null && command -v pgrep >/dev/null && command -v xdotool >/dev/null ||
    apt_install wine wine64 xvfb xauth procps xdotool >&2
  # The build lists the tests by running them: Wine's folder is made first,
  # and one Wine server with its services serves every test program (not
  # one started and stopped between them, where a program may start as it
  # stops). The services hold no output of ours: CTest waits for its end.
  export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$HOME/.cache/kavrel-wine}
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  mkdir -p "$WINEPREFIX"
  wineserver -p
  trap 'wineserver -k 2>/dev/null || true' EXIT
  wine wineboot --init </dev/null >/dev/null 2>&1
  testing=ON
fi
PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
  -DKAVREL_WINDOWS_PREFIX="$prefix" -DBUILD_TESTING=$testing -DCMAKE_BUILD_TYPE=Release >&2
cmake --build "$build" -j "$(nproc)" >&2

version=$(sed -n 's/^project(Kavrel VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
name=kavrel-$version-windows-x64
stage=$build/$name
rm -rf "$stage" "$build/$name.zip"
mkdir -p "$stage/licenses"
cp "$build/cli/kavrel-score.exe" "$build/gui/kavrel.exe" "$build/gui/kavrel-mark.exe" "$prefix"/bin/*.dll "$stage/"
# The MinGW runtime's threads, which FFmpeg's DLLs and the programs use.
cp /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$stage/"
cp "$here/README.md" "$stage/"
# The licences of what ships inside: FFmpeg's LGPL, FLTK's, the MinGW runtime's.
cache=$(dirname "$prefix")
licence() {  # licence TARBALL FILE-AT-ITS-TOP OUT
  tar -xOf "$1" "$(tar -tf "$1" | grep -m 1 "^[^/]*/$2\$")" >"$stage/licenses/$3"
}
licence "$(ls "$cache"/sources/ffmpeg_*.orig.tar.* | head -n 1)" COPYING.LGPLv2.1 FFmpeg-LGPL-2.1.txt
licence "$(ls "$cache"/sources/fltk1.3_*.orig.tar.* | head -n 1)" COPYING FLTK.txt
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licenses/MinGW-w64.txt" 2>/dev/null || true
(cd "$build" && cmake -E tar cf "$name.zip" --format=zip "$name")
echo "$build/$name.zip" >&2

if [ $testing = ON ]; then
  # Wine under load now and then fails to start one of the ~400 programs a
  # run starts (seen once in four runs: an exit status the program never
  # gave, passing when run again). Tests that fail run once more; the first
  # failure stays in the log above.
  ctest --test-dir "$build" -j "$(nproc)" --timeout 900 --output-on-failure >&2 ||
    ctest --test-dir "$build" --rerun-failed --timeout 900 --output-on-failure >&2
  bash "$here/tests/windows/wine_check.sh" "$stage" "$here/build/cli/kavrel-score"
fi
