#!/bin/bash
# The core's folders are layers: system at the bottom, media (decoding)
# and analysis (measuring and judging) on it, knowing nothing of each
# other, and scoring (result files, the recording engine) over all. No
# file may include from a layer above its own.
set -euo pipefail
core=$1
allowed() {
  case $1 in
    system) echo "system" ;;
    media) echo "system media" ;;
    analysis) echo "system analysis" ;;
    scoring) echo "system media analysis scoring" ;;
  esac
}
status=0
for layer in system media analysis scoring; do
  while IFS=: read -r file line; do
    target=$(sed -n 's/.*#include "\([a-z_]*\)\/.*/\1/p' <<<"$line")
    [ -n "$target" ] || continue
    if ! grep -qw "$target" <<<"$(allowed "$layer")"; then
      echo "$file: $layer includes from $target: $line" >&2
      status=1
    fi
  done < <(grep -H '#include "' "$core/$layer"/*.h "$core/$layer"/*.cpp)
done
exit $status
