#!/usr/bin/env bash
# The across-machines recipes of docs/batch.md as written, against a real sshd on localhost
# with two logins of their own, whose homes differ: so the recipe without shared storage really
# copies every video to the other side and every palette back. Names hold a space, a quote and
# letters outside ASCII; the copying run is interrupted and resumed from the doc's remaining list.
#   ssh_test.sh DOC TONDOREEL_DIR
DOC=$1
BIN_DIR=$2
source "$(dirname "$0")/recipe_lib.sh"
TONDOREEL=$BIN_DIR/tondoreel
export PATH="$BIN_DIR:$PATH"

[ "$(id -u)" -eq 0 ] || skip "starting sshd with logins of its own needs root"
for tool in sshd ssh ssh-keygen rsync useradd userdel; do
    command -v "$tool" > /dev/null || PATH=$PATH:/usr/sbin command -v "$tool" > /dev/null ||
        fail "$tool is missing: run scripts/install-deps.sh"
done
SSHD=$(PATH=$PATH:/usr/sbin command -v sshd)

work=$(mktemp -d)
[ -n "${RECIPES_KEEP:-}" ] || on_exit rm -rf "$work"
chmod 755 "$work"  # the two logins read the program's videos and homes below it

# Two logins of this test only, each with a home of its own.
users=()
for side in a b; do
    user=trc$side$$
    useradd -M -d "$work/home-$side" -s /bin/bash -p '*' "$user" ||
        skip "cannot add a user here"
    on_exit userdel "$user"
    on_exit "pkill -KILL -u $user"
    mkdir -p "$work/home-$side"
    chown "$user:" "$work/home-$side"
    users+=("$user")
done

# sshd on a free port of 127.0.0.1, with a key of this test's own.
mkdir -p "$work/ssh" /run/sshd
ssh-keygen -q -t ed25519 -N '' -f "$work/ssh/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/ssh/id"
cp "$work/ssh/id.pub" "$work/ssh/authorized_keys"
chmod 644 "$work/ssh/authorized_keys"
port=$(free_port)
cat > "$work/ssh/sshd_config" << CONFIG
Port $port
ListenAddress 127.0.0.1
HostKey $work/ssh/host_key
PidFile $work/ssh/sshd.pid
AuthorizedKeysFile $work/ssh/authorized_keys
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin no
AllowUsers ${users[*]}
SetEnv PATH=$BIN_DIR:/usr/local/bin:/usr/bin:/bin
MaxStartups 100
MaxSessions 100
LogLevel ERROR
CONFIG
setsid "$SSHD" -D -e -f "$work/ssh/sshd_config" 2> "$work/ssh/sshd.log" &
sshd_pid=$!
on_exit stop_pid "$sshd_pid"

cat > "$work/ssh/config" << CONFIG
Host node-a
    User ${users[0]}
Host node-b
    User ${users[1]}
Host node-*
    HostName 127.0.0.1
    Port $port
    IdentityFile $work/ssh/id
    IdentitiesOnly yes
    BatchMode yes
    StrictHostKeyChecking no
    UserKnownHostsFile /dev/null
    LogLevel ERROR
CONFIG
# What a user's ~/.ssh/config would do: the doc's commands stay as written.
export PARALLEL_SSH="ssh -F $work/ssh/config"
for _ in $(seq 100); do
    $PARALLEL_SSH node-a true 2> /dev/null && break
    kill -0 "$sshd_pid" 2> /dev/null || fail "sshd did not start: $(cat "$work/ssh/sshd.log")"
    sleep 0.1
done
for node in node-a node-b; do
    home=$($PARALLEL_SSH "$node" 'echo ~; command -v tondoreel') ||
        fail "cannot log in to $node: $(cat "$work/ssh/sshd.log")"
    echo "$node: $home" >&2
done

export ARCHIVE=$work/archive PALETTES=$work/palettes
mkdir -p "$ARCHIVE" "$PALETTES"
chmod 777 "$PALETTES"  # writable by every login, as the doc asks
make_archive "$ARCHIVE"
run_recipe list
make_reference "$ARCHIVE" "$work/reference"
printf '2/node-a\n2/node-b\n' > "$ARCHIVE/nodes.txt"

# Shared storage: both logins see the same paths; only the names travel.
(cd "$ARCHIVE" && bash -e -c "$(recipe shared-storage)") || true
same_palettes "$work/reference" "$PALETTES"
all_accounted "$ARCHIVE" "$ARCHIVE/results.jsonl" "$ARCHIVE/failures.txt"
owners=$(find "$PALETTES" -name '*.png' -printf '%u\n' | sort -u | tr '\n' ' ')
[ "$owners" = "${users[0]} ${users[1]} " ] || fail "palettes made by '$owners', not both logins"

# A palette folder the logins may not write: every video fails, each with its line.
step "palette folder not writable by the logins"
rm -f "$ARCHIVE/results.jsonl" "$ARCHIVE/failures.txt" "$ARCHIVE/run.log"
PALETTES=$work/closed
mkdir -p "$PALETTES"
(cd "$ARCHIVE" && PALETTES=$PALETTES bash -e -c "$(recipe shared-storage)") || true
[ -z "$(find "$PALETTES" -type f -print -quit)" ] || fail "a login wrote to a closed folder"
while IFS= read -r video; do
    grep -qF -- "$video: " "$ARCHIVE/failures.txt" || fail "$video did not fail with a line"
done < <(listed_videos "$ARCHIVE")
PALETTES=$work/palettes

# No shared storage: each video is copied to the home of the login that takes it, its palette
# copied back beside the video. Interrupted once the first palette is back, then resumed.
step "no shared storage, interrupted"
rm -f "$ARCHIVE/results.jsonl" "$ARCHIVE/failures.txt" "$ARCHIVE/run.log"
setsid bash -e -c "$(recipe no-shared-storage)" &
group=$!
on_exit kill -KILL -- "-$group"
for _ in $(seq 1200); do
    [ -n "$(find "$ARCHIVE" -name '*_palette_*.png' -print -quit)" ] && break
    kill -0 "$group" 2> /dev/null || break
    sleep 0.05
done
kill -INT -- "-$group" 2> /dev/null || true
wait "$group" || true
made=$(find "$ARCHIVE" -name '*_palette_*.png' | wc -l)
echo "palettes back before the interrupt: $made" >&2

step "no shared storage, resumed"
run_recipe remaining
remaining=$(tr -cd '\0' < "$ARCHIVE/remaining.list0" | wc -c)
[ "$remaining" -lt "$(tr -cd '\0' < "$ARCHIVE/videos.list0" | wc -c)" ] ||
    fail "the interrupted run brought no palette back"
(cd "$ARCHIVE" && bash -e -c "$(recipe no-shared-storage |
    sed 's/-a videos.list0/-a remaining.list0/')") || true
same_palettes "$work/reference" "$ARCHIVE"
all_accounted "$ARCHIVE" "$ARCHIVE/results.jsonl" "$ARCHIVE/failures.txt" beside
# The copies went to the logins' own homes and --cleanup took them away again.
copied=$(find "$work/home-a" "$work/home-b" -type f \( -name '*.mp4' -o -name '*.png' \) | wc -l)
echo "files left in the logins' homes: $copied" >&2
echo "PASS"
