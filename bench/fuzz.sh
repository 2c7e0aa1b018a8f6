#!/usr/bin/env bash
# Runs every fuzz target for a while, each from its seeds, keeping what it
# finds under build-fuzz/corpus and build-fuzz/crashes.
#   bash bench/fuzz.sh [seconds per target, default 600]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
CXX=clang++ cmake -S . -B build-fuzz -DKAVREL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)"
bash tests/fuzz/make_video_seeds.sh build-fuzz/tests/fuzz/seeds/video
# Absolute paths: a target may change its working directory.
top=$PWD
declare -A seeds=([movement_file]=$top/tests/fuzz/seeds/movement [list_file]=$top/tests/fuzz/seeds/list
                  [video]=$top/build-fuzz/tests/fuzz/seeds/video)
for target in ${KAVREL_FUZZ_TARGETS:-movement_file list_file video}; do
  corpus=$top/build-fuzz/corpus/$target
  mkdir -p "$corpus" "$top/build-fuzz/crashes"
  echo "== $target for ${seconds}s"
  build-fuzz/tests/fuzz/fuzz_$target -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="$top/build-fuzz/crashes/$target-" "$corpus" "${seeds[$target]}" 2>&1 | tail -n 3 || true
  echo "corpus: $(ls "$corpus" | wc -l) inputs"
done
echo "crashes: $(ls "$top/build-fuzz/crashes" | wc -l)"
