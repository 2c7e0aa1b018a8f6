#!/usr/bin/env bash
# Cross-builds the libraries the Windows programs use, from Debian's source
# packages, once, into a cache outside the repository (reused when there):
# FFmpeg 5.1 (bookworm's, as Linux Kavrel runs with) as DLLs, so that it can
# be replaced, and FLTK 1.3 (trixie's 1.3.11: bookworm's tarball is not
# served) as a static library. Prints the prefix they are in.
#   KAVREL_WINDOWS_CACHE  where (default ~/.cache/kavrel-windows)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=apt.sh
source "$here/scripts/apt.sh"
command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v nasm >/dev/null && command -v curl >/dev/null && command -v pkg-config >/dev/null ||
  apt_install g++-mingw-w64-x86-64-posix nasm cmake make pkg-config curl ca-certificates xz-utils >&2

cache=${KAVREL_WINDOWS_CACHE:-$HOME/.cache/kavrel-windows}
ffmpeg_release=bookworm fltk_release=trixie
mkdir -p "$cache/apt/lists/partial" "$cache/sources"
# A list of source packages of its own: the machine's apt settings stay as they are.
cat >"$cache/apt/sources.list" <<LIST
deb-src http://deb.debian.org/debian $ffmpeg_release main
deb-src http://deb.debian.org/debian-security $ffmpeg_release-security main
deb-src http://deb.debian.org/debian $fltk_release main
LIST
apt_own=(-o "Dir::Etc::SourceList=$cache/apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
  -o "Dir::State::Lists=$cache/apt/lists" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
apt-get "${apt_own[@]}" update -qq >&2
# The upstream tarball of a source package: its address and SHA256.
orig_of() {
  apt-get "${apt_own[@]}" source --print-uris "$1" |
    awk -F"'" '$2 ~ /\.orig\.tar\.[a-z]+$/ && match($3, /SHA256:[0-9a-f]+/) {print $2, substr($3, RSTART + 7, RLENGTH - 7); exit}'
}
# Downloads (unless already here and whole) and checks a tarball; prints its path.
fetch() {
  local uri=$1 sum=$2 file=$cache/sources/${1##*/}
  [ -f "$file" ] && echo "$sum  $file" | sha256sum -c --quiet - 2>/dev/null && { echo "$file"; return; }
  curl -fsSL -o "$file.part" "$uri"
  echo "$sum  $file.part" | sha256sum -c --quiet -
  mv "$file.part" "$file"
  echo "$file"
}
read -r ffmpeg_uri ffmpeg_sum < <(orig_of "ffmpeg/$ffmpeg_release") || true
read -r fltk_uri fltk_sum < <(orig_of "fltk1.3/$fltk_release") || true
[ -n "${ffmpeg_sum:-}" ] && [ -n "${fltk_sum:-}" ] || { echo "no FFmpeg or FLTK source package found" >&2; exit 1; }
ffmpeg_tar=${ffmpeg_uri##*/} fltk_tar=${fltk_uri##*/}
# Keyed by the versions and by this script (what is built and how).
prefix="$cache/${ffmpeg_tar%.orig.tar.*}-${fltk_tar%.orig.tar.*}-$(sha256sum "$0" | cut -c 1-8)"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
rm -rf "$prefix" "$cache/build"
mkdir -p "$prefix" "$cache/build"
jobs=$(nproc)
ffmpeg_tar=$(fetch "$ffmpeg_uri" "$ffmpeg_sum")
fltk_tar=$(fetch "$fltk_uri" "$fltk_sum")
tar -xf "$ffmpeg_tar" -C "$cache/build"
tar -xf "$fltk_tar" -C "$cache/build"

# FFmpeg: only what Kavrel opens: the containers and video decoders labs'
# files and the tests use, the scaler, files; and the JPEG encoder, for the
# report's stills. No programs, no network, no libraries found on this machine.
ffmpeg_src=$(ls -d "$cache"/build/ffmpeg-*/ | head -n 1)
(
  cd "$ffmpeg_src"
  ./configure --prefix="$prefix" --target-os=mingw32 --arch=x86_64 --cross-prefix=x86_64-w64-mingw32- \
    --enable-shared --disable-static --disable-programs --disable-doc --disable-network --disable-autodetect \
    --disable-everything --enable-w32threads --disable-avdevice --disable-avfilter --disable-swresample \
    --disable-postproc \
    --enable-protocol=file \
    --enable-demuxer=avi,asf,mov,matroska,mpegts,mpegps,mpegvideo,nut,rawvideo,yuv4mpegpipe,h264,hevc,m4v,mjpeg \
    --enable-decoder=mpeg4,h263,h264,hevc,wmv1,wmv2,wmv3,vc1,mjpeg,msmpeg4v1,msmpeg4v2,msmpeg4v3,ffv1,rawvideo \
    --enable-decoder=mpeg1video,mpeg2video,msvideo1,cinepak,indeo3,huffyuv,utvideo,dvvideo,theora,vp8,vp9 \
    --enable-parser=mpeg4video,h263,h264,hevc,vc1,mjpeg,mpegvideo,vp8,vp9 --enable-encoder=mjpeg >&2
  make -j"$jobs" >&2
  make install >&2
)

# FLTK, static (its licence allows it), without its tests and examples.
fltk_src=$(ls -d "$cache"/build/fltk-*/ | head -n 1)
cmake -S "$fltk_src" -B "$cache/build/fltk-build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DFLTK_BUILD_TEST=OFF -DFLTK_BUILD_EXAMPLES=OFF \
  -DOPTION_BUILD_SHARED_LIBS=OFF -DOPTION_USE_SYSTEM_LIBJPEG=OFF -DOPTION_USE_SYSTEM_LIBPNG=OFF \
  -DOPTION_USE_SYSTEM_ZLIB=OFF -DOPTION_BUILD_HTML_DOCUMENTATION=OFF -DOPTION_BUILD_PDF_DOCUMENTATION=OFF >&2
cmake --build "$cache/build/fltk-build" -j "$jobs" >&2
cmake --install "$cache/build/fltk-build" >&2

rm -rf "$cache/build"
touch "$prefix/.complete"
echo "$prefix"
