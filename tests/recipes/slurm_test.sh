#!/usr/bin/env bash
# The Slurm recipes of docs/batch.md as written, on a one-node cluster of this test's own
# (munge, slurmctld and slurmd configured in a temporary folder, free ports): the array of one
# task per video, resubmitted to resume, then the sharded array; every palette checked against
# a sequential run.
#   slurm_test.sh DOC TONDOREEL_DIR
DOC=$1
BIN_DIR=$2
source "$(dirname "$0")/recipe_lib.sh"
TONDOREEL=$BIN_DIR/tondoreel
export PATH="$BIN_DIR:$PATH:/usr/sbin"

[ "$(id -u)" -eq 0 ] || skip "a cluster of the test's own runs its daemons as root"
for tool in munged munge slurmctld slurmd sbatch squeue scancel sinfo; do
    command -v "$tool" > /dev/null || fail "$tool is missing: run scripts/install-deps.sh"
done

work=$(mktemp -d)
[ -n "${RECIPES_KEEP:-}" ] || on_exit rm -rf "$work"
cluster=$work/cluster
mkdir -p "$cluster/state" "$cluster/spool" "$cluster/log"

head -c 1024 /dev/urandom > "$cluster/munge.key"
chmod 600 "$cluster/munge.key"
setsid munged -F --force --socket="$cluster/munge.socket" --key-file="$cluster/munge.key" \
    --pid-file="$cluster/munged.pid" --seed-file="$cluster/munged.seed" \
    --log-file="$cluster/log/munged.log" 2> "$cluster/log/munged.err" &
munged_pid=$!
on_exit stop_pid "$munged_pid"
for _ in $(seq 100); do
    [ -S "$cluster/munge.socket" ] && break
    kill -0 "$munged_pid" 2> /dev/null || fail "munged did not start: $(cat "$cluster/log/munged.err")"
    sleep 0.05
done

# The node claims more processors and memory than the machine has, so that the doc's 64 shards
# (most of them empty here) and its array run side by side instead of one after the other.
node=$(hostname -s)
export SLURM_CONF=$cluster/slurm.conf
cat > "$SLURM_CONF" << CONFIG
ClusterName=recipes
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$cluster/munge.socket
StateSaveLocation=$cluster/state
SlurmdSpoolDir=$cluster/spool
SlurmctldPidFile=$cluster/slurmctld.pid
SlurmdPidFile=$cluster/slurmd.pid
SlurmctldLogFile=$cluster/log/slurmctld.log
SlurmdLogFile=$cluster/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU_Memory
ReturnToService=2
MpiDefault=none
SlurmdParameters=config_overrides
NodeName=$node NodeAddr=127.0.0.1 CPUs=128 RealMemory=131072 State=UNKNOWN
PartitionName=recipes Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONFIG
setsid slurmctld -D -f "$SLURM_CONF" > "$cluster/log/slurmctld.out" 2>&1 &
ctld_pid=$!
on_exit stop_pid "$ctld_pid"
setsid slurmd -D -f "$SLURM_CONF" > "$cluster/log/slurmd.out" 2>&1 &
slurmd_pid=$!
on_exit stop_pid "$slurmd_pid"
# Cancelled jobs are gone from the queue once slurmd has ended their processes; only then may
# slurmd stop. After a passing run the queue is empty already and nothing is waited for.
on_exit "export SLURM_CONF=$SLURM_CONF; scancel --user=root --full; for _ in \$(seq 100); do [ -z \"\$(squeue -h 2> /dev/null)\" ] && break; sleep 0.1; done"
for _ in $(seq 200); do
    [ "$(sinfo -h -o %t 2> /dev/null)" = idle ] && break
    kill -0 "$ctld_pid" 2> /dev/null || fail "slurmctld stopped: $(tail "$cluster/log/slurmctld.out")"
    kill -0 "$slurmd_pid" 2> /dev/null || fail "slurmd stopped: $(tail "$cluster/log/slurmd.out")"
    sleep 0.1
done
[ "$(sinfo -h -o %t)" = idle ] || fail "the node never became idle: $(sinfo)"

# Waits for every job of the cluster to end.
wait_for_jobs() {
    for _ in $(seq 1800); do
        [ -z "$(squeue -h 2> /dev/null)" ] && return 0
        sleep 0.2
    done
    fail "jobs still queued: $(squeue)"
}

export ARCHIVE=$work/archive PALETTES=$work/palettes
mkdir -p "$ARCHIVE" "$PALETTES"
make_archive "$ARCHIVE"
run_recipe list
make_reference "$ARCHIVE" "$work/reference"

# One task per video, then the same array again: the second pass skips every video and keeps
# the first pass's colours in the same files.
run_recipe slurm-list
wait_for_jobs
made=$(cat "$ARCHIVE"/results/*.jsonl | jq -s '[.[] | select(.colors)] | length')
step "resubmitted"
(cd "$ARCHIVE" && sbatch --export=ALL,PALETTES="$PALETTES" \
    --array=1-"$(wc -l < videos.list)"%64 palettes.sbatch)
wait_for_jobs
cat "$ARCHIVE"/results/*.jsonl > "$ARCHIVE/results.jsonl"
cat "$ARCHIVE"/results/*.err > "$ARCHIVE/failures.txt"
same_palettes "$work/reference" "$PALETTES"
all_accounted "$ARCHIVE" "$ARCHIVE/results.jsonl" "$ARCHIVE/failures.txt"
kept=$(jq -s '[.[] | select(.colors)] | length' "$ARCHIVE/results.jsonl")
[ "$made" -gt 0 ] && [ "$kept" = "$made" ] ||
    fail "the resubmission kept $kept colour lines of the $made made"
skipped=$(jq -s '[.[] | select(.skipped)] | length' "$ARCHIVE/results.jsonl")
[ "$skipped" = "$made" ] || fail "the resubmission skipped $skipped of $made palettes"

# The sharded array, into an empty palette folder, submitted twice as well.
step "sharded array"
rm -rf "$ARCHIVE/results" "$PALETTES"
mkdir -p "$PALETTES"
run_recipe slurm-shards
wait_for_jobs
(cd "$ARCHIVE" && sbatch --export=ALL,PALETTES="$PALETTES",SHARDS=64 --array=1-64 shards.sbatch)
wait_for_jobs
cat "$ARCHIVE"/results/*.jsonl > "$ARCHIVE/results.jsonl"
cat "$ARCHIVE"/results/*.err > "$ARCHIVE/failures.txt"
same_palettes "$work/reference" "$PALETTES"
all_accounted "$ARCHIVE" "$ARCHIVE/results.jsonl" "$ARCHIVE/failures.txt"
echo "PASS"
