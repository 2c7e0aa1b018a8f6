#!/usr/bin/env bash
# Small valid videos of each kind, as seeds for the video fuzz target.
set -eu
out=$1
mkdir -p "$out"
src="-f lavfi -i testsrc=size=32x24:rate=5:duration=1"
ffmpeg -loglevel error -y $src -c:v wmv2 "$out/seed.wmv"
ffmpeg -loglevel error -y $src -c:v mpeg4 -bf 2 "$out/seed.avi"
ffmpeg -loglevel error -y $src -c:v mjpeg -pix_fmt yuvj420p "$out/seed_mjpeg.avi"
ffmpeg -loglevel error -y $src -c:v libx264 -pix_fmt yuv420p "$out/seed.mp4"
ffmpeg -loglevel error -y $src -c:v rawvideo -pix_fmt bgr24 "$out/seed_raw.avi"
ffmpeg -loglevel error -y $src -c:v ffv1 "$out/seed.mkv"
