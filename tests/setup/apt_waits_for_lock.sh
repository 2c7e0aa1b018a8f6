#!/usr/bin/env bash
# An install started while another one holds the package locks waits for it
# and then succeeds, as on a machine running its own updates at start-up.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../scripts/apt.sh
source "$top/scripts/apt.sh"
hold=15
marker=$(mktemp -u)
# apt and dpkg lock with fcntl: hold the same locks the same way.
perl -MFcntl -e '
  my ($marker, $hold, @files) = @ARGV;
  my @held;
  for my $f (@files) {
    open(my $h, ">>", $f) or die "$f: $!";
    my $lock = pack("ssx4qqix4", F_WRLCK, 0, 0, 0, 0);  # struct flock: the whole file
    fcntl($h, F_SETLKW, $lock) or die "lock $f: $!";
    push @held, $h;
  }
  open(my $m, ">", $marker) or die; close $m;
  sleep $hold;
' "$marker" "$hold" /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock &
holder=$!
trap 'kill $holder 2>/dev/null || true; rm -f "$marker"' EXIT
for _ in $(seq 300); do [ -e "$marker" ] && break; sleep 0.1; done
[ -e "$marker" ] || { echo "the locks were never taken"; exit 1; }
start=$(date +%s)
apt_install --reinstall hostname >/dev/null
took=$(($(date +%s) - start))
echo "installed after waiting ${took} s for the locks"
[ "$took" -ge $((hold - 2)) ]
