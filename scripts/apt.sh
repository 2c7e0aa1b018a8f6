# Installs Debian packages. Sourced, not run. A machine often runs its own
# updates at start-up: wait for them to let go of the package locks rather
# than fail.
apt_install() {
  local as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  local wait=(-o DPkg::Lock::Timeout=900)
  # Not every apt waits for the package lists' lock on update: try again while it is held.
  local out tries=0
  until out=$("${as_root[@]}" apt-get "${wait[@]}" update -qq 2>&1); do
    if [[ $out != *"Could not get lock"* ]] || ((++tries > 180)); then
      printf '%s\n' "$out" >&2
      return 1
    fi
    ((tries == 1)) && echo "Waiting for another package install to finish ..." >&2
    sleep 5
  done
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" install -y -qq --no-install-recommends "$@"
}
