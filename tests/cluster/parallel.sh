#!/usr/bin/env bash
# Runs the README's GNU parallel recipe for real and checks every result
# against a local kavrel-score run. Usage: parallel.sh VIDEO...
set -euo pipefail
(($#)) || { echo "usage: parallel.sh VIDEO..." >&2; exit 2; }
work=$(mktemp -d /tmp/kavrel-parallel.XXXXXX)
trap 'rm -rf "$work"' EXIT
recipe_mark="with GNU parallel instead of"
# shellcheck source=tests/cluster/common.sh
source "$(dirname "$0")/common.sh"
install_missing parallel

# The recipe's folder: day1/ holds the videos, videos.txt names them.
mkdir -p "$work/day1" "$work/home/.parallel"
touch "$work/home/.parallel/will-cite"  # no citation notice on a batch run
copies=()
for v in "$@"; do
  cp "$v" "$work/day1/"
  copies+=("$work/day1/$(basename "$v")")
  echo "day1/$(basename "$v")"
done > "$work/videos.txt"
recipe=$(readme_block "$recipe_mark")
[ -n "$recipe" ] || fail "no parallel recipe found in the README"
(cd "$work" && HOME=$work/home eval "$recipe") 2> "$work/recipe.log" ||
  fail "the recipe failed: $(tail -n 20 "$work/recipe.log")"
csv=$(grep -o '> [^ ]*\.csv' <<<"$recipe" | head -n 1 | cut -c3-)
[ -s "$work/$csv" ] || fail "the recipe wrote no $csv"
(cd "$work" && check_against_local "$work/$csv" "${copies[@]#$work/}")
echo "parallel.sh: $# videos scored by parallel match a local run"
