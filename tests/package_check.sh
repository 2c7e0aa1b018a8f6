#!/usr/bin/env bash
# The command-line tool builds without the window (as on cluster nodes without X),
# and the full build installs and packages both programs and the README.
# Usage: package_check.sh FULL_BUILD_DIR CLI_BUILD_DIR
set -euo pipefail
full=$1 cli=$2
fail() { echo "package check: $*" >&2; exit 1; }

cmake -S . -B "$cli" -DKAVREL_GUI=OFF -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$cli" -j "$(nproc)"
[ ! -e "$cli/kavrel" ] || fail "the window was built with KAVREL_GUI=OFF"
"$cli/cli/kavrel-score" --help >/dev/null || fail "kavrel-score --help failed"
# Only its own needs count: Debian's FFmpeg libraries bring X11 with them.
if objdump -p "$cli/cli/kavrel-score" | grep NEEDED | grep -qE 'libfltk|libX11'; then
  fail "kavrel-score links window libraries"
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$full" --prefix /usr >/dev/null
for f in usr/bin/kavrel usr/bin/kavrel-mark usr/bin/kavrel-score usr/share/doc/kavrel/README.md; do
  [ -e "$stage/$f" ] || fail "cmake --install did not install /$f"
done

(cd "$full" && cpack -G DEB >/dev/null)
deb=$(ls "$full"/kavrel_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "package $(basename "$deb"): Depends: $depends"
for lib in libavformat libfltk; do
  grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib"
done
grep -q './usr/bin/kavrel-score$' <<<"$(dpkg-deb -c "$deb")" || fail "the package lacks kavrel-score"
