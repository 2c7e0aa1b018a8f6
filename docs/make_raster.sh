#!/bin/bash
# Makes docs/raster.svg: 20 generated videos (a pattern that changes every
# frame, frozen over stretches that grow from video to video, as an animal
# gives up), scored with kavrel-score and drawn as one raster.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${KAVREL_SCORE:-build/cli/kavrel-score}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for i in $(seq 1 20); do
  # Three still stretches per video, in frames (10 fps); record time 0 is 120 s.
  a=$((1300 + (i * 37) % 400)); b=$((a + 50 + 10 * i))
  c=$((2000 + (i * 53) % 500)); d=$((c + 100 + 5 * i))
  e=$((3600 - 30 * i)); f=3699
  ffmpeg -loglevel error -y -f lavfi -i cellauto=s=64x48:r=10:rule=110 -frames:v 3700 -filter_complex \
    "[0]split=4[p][q][r][s];[p][q]freezeframes=first=$a:last=$b:replace=$a[x];[x][r]freezeframes=first=$c:last=$d:replace=$c[y];[y][s]freezeframes=first=$e:last=$f:replace=$e" \
    -c:v mpeg4 -q:v 2 "$work/rat$(printf %02d "$i").avi"
done
"$tool" record --x0 0 --y0 0 --r 20 --movement-threshold 5 "$work"/rat*.avi > "$work/summary.csv"
"$tool" plot --raster "$work"/rat*.avi_II.txt -o docs/raster.svg
