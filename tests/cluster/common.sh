# Shared by the cluster recipe checks: the recipe from the README, the
# local reference run, and the comparison. Sourced, not run.

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
fail() { echo "${0##*/}: $*" >&2; exit 1; }

# kavrel-score on PATH, as a lab's install puts it.
tool=${KAVREL_SCORE:-$top/build/cli/kavrel-score}
[ -x "$tool" ] || fail "no $tool: build first (bash test.sh)"
mkdir -p "$work/bin"
ln -sf "$tool" "$work/bin/kavrel-score"
export PATH="$work/bin:$PATH"

install_missing() {
  local missing=()
  for p in "$@"; do dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p"); done
  ((${#missing[@]})) || return 0
  [ "$(id -u)" -eq 0 ] || fail "needs root to install ${missing[*]}"
  # shellcheck source=../../scripts/apt.sh
  source "$top/scripts/apt.sh"
  apt_install "${missing[@]}" >/dev/null || fail "cannot install ${missing[*]}"
}

# The fenced block of the README that follows the line matching $1.
readme_block() {
  awk -v mark="$1" 'index($0, mark) { found = 1; next }
                    found && /^```/ { if (inside) exit; inside = 1; next }
                    inside { print }' "$top/README.md"
}

# Every video's result files and summary row, against a local run of the same video.
check_against_local() {  # MERGED_CSV VIDEO...
  local merged=$1; shift
  [ "$(grep -c '^file,' "$merged")" -eq 1 ] || fail "the merged summary has not exactly one header: $(cat "$merged")"
  head -n 1 "$merged" | grep -q '^file,immobility_s,bins,samples,status,' || fail "the header is not first"
  [ "$(($(wc -l < "$merged") - 1))" -eq $# ] || fail "expected $# rows: $(cat "$merged")"
  local reference=$work/reference
  mkdir -p "$reference"
  local circle
  circle=$(readme_block "$recipe_mark" | grep -o -- '--x0 [0-9]* --y0 [0-9]* --r [0-9]*' | head -n 1)
  for v in "$@"; do
    # shellcheck disable=SC2086
    kavrel-score record --jobs 1 $circle --out "$reference" "$v" > "$reference/row.csv" 2>/dev/null || true
    local row
    row=$(tail -n 1 "$reference/row.csv")
    grep -qxF -- "$row" "$merged" || fail "no row '$row' in the merged summary: $(cat "$merged")"
    for suffix in _MI.txt _II.txt; do
      cmp -s "$v$suffix" "$reference/$(basename "$v")$suffix" || fail "$v$suffix differs from a local run"
    done
  done
}
