#!/usr/bin/env bash
# Three small videos for the cluster recipes, in the README's circle's frame
# size: 640x480, a new picture every half second at 10 frames a second (as
# few as Kavrel scores), 370 s, three containers. The picture changes only
# inside a disc well within the README's circle (X0 166, Y0 96, R 190), as
# an animal stays in its cylinder, so that the circle check finds nothing
# moving outside it.
set -euo pipefail
dir=$1
mkdir -p "$dir"
inside='lt(hypot((X/W-356/640)*640,(Y/H-286/480)*480),150)'
mask="geq=lum='if($inside,lum(X,Y),40)':cb='if($inside,cb(X,Y),128)':cr='if($inside,cr(X,Y),128)'"
src=(-loglevel error -y -f lavfi -i testsrc2=size=640x480:rate=2 -t 370 -r 10 -fps_mode cfr -vf "$mask")
[ -s "$dir/v1.avi" ] || ffmpeg "${src[@]}" -c:v mpeg4 -q:v 8 "$dir/v1.avi"
[ -s "$dir/v2.mp4" ] || ffmpeg "${src[@]}" -c:v libx264 -preset ultrafast "$dir/v2.mp4"
[ -s "$dir/v3.wmv" ] || ffmpeg "${src[@]}" -c:v wmv2 -q:v 8 "$dir/v3.wmv"
echo "$dir/v1.avi" "$dir/v2.mp4" "$dir/v3.wmv"
