#!/usr/bin/env bash
# Runs the README's Slurm job array for real on a one-machine cluster (one
# controller and one compute node on localhost, started here and stopped
# again), merges the per-task summaries as the README says, and checks every
# result against a local kavrel-score run. Usage: slurm.sh VIDEO...
set -euo pipefail
(($#)) || { echo "usage: slurm.sh VIDEO..." >&2; exit 2; }
work=$(mktemp -d /tmp/kavrel-slurm.XXXXXX)
recipe_mark="On a cluster, one video per task of a Slurm job array"
# shellcheck source=tests/cluster/common.sh
source "$(dirname "$0")/common.sh"
install_missing slurm-wlm munge

pids=()
logs=()
stop() {
  local rc=$?
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  if [ "$rc" -ne 0 ]; then for l in "${logs[@]}"; do [ -s "$l" ] && { echo "== $l" >&2; tail -n 20 "$l" >&2; }; done; fi
  rm -rf "$work"
  exit "$rc"
}
trap stop EXIT

# Authentication: a munge daemon of our own, with its own key and socket.
mkdir -p "$work/munge" "$work/state" "$work/spool"
chmod 711 "$work/munge"
dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge/munge.key"
socket=$work/munge/munge.socket
logs+=("$work/munge/munged.log")
munged --force --foreground --socket="$socket" --key-file="$work/munge/munge.key" \
  --pid-file="$work/munge/munged.pid" --log-file="$work/munge/munged.log" --seed-file="$work/munge/seed" \
  > /dev/null 2>&1 &
pids+=($!)

host=$(hostname -s)
cpus=$(nproc)
((cpus >= 2)) || cpus=2  # the recipe asks for 2 per task
memory=$(awk '/MemTotal/ { print int($2 / 1024) - 256 }' /proc/meminfo)
export SLURM_CONF=$work/slurm.conf
cat > "$SLURM_CONF" <<CONF
ClusterName=kavrel-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=16817
SlurmdPort=16818
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SwitchType=switch/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
for _ in $(seq 100); do [ -S "$socket" ] && break; sleep 0.1; done
[ -S "$socket" ] || fail "munged did not start"
logs+=("$work/slurmctld.log" "$work/slurmd.log")
slurmctld -D -f "$SLURM_CONF" > /dev/null 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" > /dev/null 2>&1 &
pids+=($!)
up=
for _ in $(seq 120); do
  state=$(sinfo -h -n "$host" -o %T 2>/dev/null || true)
  [ "$state" = idle ] && { up=1; break; }
  sleep 0.5
done
[ -n "$up" ] || fail "the node did not come up (state '${state:-none}')"

# The recipe as the README writes it, in a lab's folder.
lab=$work/lab
mkdir -p "$lab/logs" "$lab/results"
for v in "$@"; do echo "$(cd "$(dirname "$v")" && pwd)/$(basename "$v")"; done > "$lab/videos.txt"
readme_block "$recipe_mark" > "$lab/score.sh"
grep -q '^#SBATCH' "$lab/score.sh" || fail "no job script found in the README"
submit=$(grep -o 'sbatch --array=[^`]*score.sh' "$top/README.md" | head -n 1)
[ -n "$submit" ] || fail "no sbatch command found in the README"
cd "$lab"
job=$(eval "${submit/sbatch /sbatch --parsable }")
job=${job%%;*}
echo "slurm.sh: submitted array job $job over $# videos: $submit"
done_=
for _ in $(seq 1200); do
  [ -z "$(squeue -h -j "$job" 2>/dev/null)" ] && { done_=1; break; }
  sleep 0.5
done
[ -n "$done_" ] || fail "the array job did not end within 600 s"
for i in $(seq $#); do
  [ -s "$lab/results/$(basename "$(sed -n "${i}p" videos.txt)").csv" ] ||
    fail "task $i wrote no summary: $(cat "$lab"/logs/* 2>/dev/null)"
done

merge=$(readme_block "Merge the per-task summaries")
[ -n "$merge" ] || fail "no merge command found in the README"
(eval "$merge")
[ -s "$lab/all.csv" ] || fail "the README's merge wrote no all.csv"
mapfile -t videos < videos.txt
check_against_local "$lab/all.csv" "${videos[@]}"
echo "slurm.sh: $# videos scored by the array match a local run"
