# Shared by the tests that run the recipes of docs/batch.md: the blocks taken from the doc, a
# small archive with hostile names, a sequential reference, and the checks that every video is
# accounted for. Sourced by bash; the caller sets DOC (docs/batch.md) and TONDOREEL (the program).

set -euo pipefail

SKIP=77  # ctest SKIP_RETURN_CODE: the machine cannot run the engines, nothing to do with us

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

skip() {
    echo "SKIP: $*" >&2
    exit "$SKIP"
}

step() {
    echo "== $* ($(date +%T))" >&2
}

# Everything a test starts is stopped on every way out: `on_exit CMD` adds a command, run in
# the reverse order of adding, on exit, error, Ctrl-C or a kill. Should the test itself be
# killed outright (SIGKILL, a timeout), a guard in a session of its own runs the same commands
# once the test is gone; the daemons run in sessions of their own too, so that a signal to the
# test's process group leaves them to these commands (cancelling Slurm's jobs needs slurmctld).
_cleanup_list=$(mktemp)
on_exit() {
    printf '%s\n' "$*" >> "$_cleanup_list"
}
_run_cleanup_list() {
    local list=$1
    [ -f "$list" ] || return 0
    tac "$list" | while IFS= read -r cmd; do
        eval "$cmd" > /dev/null 2>&1 || true
    done
    rm -f "$list"
}
_run_on_exit() {
    local status=$?
    trap - EXIT INT TERM HUP
    _run_cleanup_list "$_cleanup_list"
    exit "$status"
}
trap _run_on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# Stops a process started by this test, and waits a little for it.
stop_pid() {
    local pid=$1
    kill "$pid" 2> /dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$pid" 2> /dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2> /dev/null || true
}

# The guard (see on_exit).
setsid bash -c "$(declare -f _run_cleanup_list stop_pid 2> /dev/null || true)
    while kill -0 $$ 2> /dev/null; do sleep 0.5; done
    _run_cleanup_list '$_cleanup_list'" > /dev/null 2>&1 < /dev/null &

# A TCP port nobody listens on now.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The sh block that follows `<!-- recipe: NAME -->` in the doc, as it stands.
recipe() {
    local name=$1 text
    text=$(awk -v mark="<!-- recipe: $name -->" '
        $0 == mark { armed = 1; next }
        armed && /^```sh$/ { inside = 1; armed = 0; next }
        inside && /^```$/ { exit }
        inside { print }' "$DOC")
    [ -n "$text" ] || fail "docs/batch.md has no block marked recipe: $name"
    printf '%s\n' "$text"
}

# Runs a block of the doc in a shell of its own, as a reader pasting it would.
run_recipe() {
    local name=$1
    step "recipe $name"
    bash -e -c "$(recipe "$name")"
}

# One short clip of a flat colour: make_clip PATH RRGGBB ENCODER...
make_clip() {
    local path=$1 colour=$2
    shift 2
    mkdir -p "$(dirname "$path")"
    ffmpeg -nostdin -loglevel error -y -f lavfi -i "color=c=0x$colour:s=64x48:r=12:d=1" \
        -pix_fmt yuv420p "$@" "$path"
}

# The archive: all eight extensions (one in capitals), two videos of one name in different
# folders, names with a space, a quote and letters outside ASCII, a folder with a space, and one
# video that cannot be decoded.
make_archive() {
    local dir=$1
    make_clip "$dir/a/clip.mp4" 1e5ac8 -c:v mpeg4
    make_clip "$dir/b/clip.mp4" c81e5a -c:v mpeg4
    make_clip "$dir/with space.avi" 5ac81e -c:v mjpeg
    make_clip "$dir/it's quoted.mkv" 808080 -c:v mpeg4
    make_clip "$dir/café ünïcode.mov" d0a040 -c:v mpeg4
    make_clip "$dir/sub dir/deeper/wide.wmv" 4060e0 -c:v wmv2
    make_clip "$dir/sub dir/flash.flv" e04060 -c:v flv
    make_clip "$dir/web.webm" 60e040 -c:v libvpx -b:v 200k
    make_clip "$dir/b/apple.m4v" 20c0c0 -c:v mpeg4
    make_clip "$dir/LOUD.MP4" c0c020 -c:v mpeg4
    make_clip "$dir/a/-dash.mp4" 903010 -c:v mpeg4
    head -c 4096 /dev/urandom > "$dir/b/broken.mp4"
    echo "not a video" > "$dir/notes.txt"
}
BROKEN_VIDEO=./b/broken.mp4

# The videos of `videos.list0`, one per line of output (names here hold no newline).
listed_videos() {
    tr '\0' '\n' < "$1/videos.list0"
}

# The palettes a plain sequential run makes, one `tondoreel` per video with -o at the video's
# folder below the archive: the layout --keep-tree promises, made without it.
make_reference() {
    local archive=$1 reference=$2 video
    step "sequential reference"
    while IFS= read -r video; do
        mkdir -p "$reference/$(dirname "$video")"
        (cd "$archive" && "$TONDOREEL" -q -o "$reference/$(dirname "$video")" -- "$video") ||
            [ "$video" = "$BROKEN_VIDEO" ] || fail "the reference run failed on $video"
    done < <(listed_videos "$archive")
}

# Every palette of the reference is in `dir` at the same place, byte for byte, and `dir` holds no
# other file (no temporary left by an interrupted run).
same_palettes() {
    local reference=$1 dir=$2 name
    local expected actual
    expected=$(cd "$reference" && find . -type f | sort)
    actual=$(cd "$dir" && find . -type f -name '*_palette_*.png' | sort)
    [ -n "$expected" ] || fail "the reference holds no palette"
    [ "$expected" = "$actual" ] || fail "palettes differ from the reference:
$(diff <(echo "$expected") <(echo "$actual") || true)"
    while IFS= read -r name; do
        cmp -s "$reference/$name" "$dir/$name" || fail "$name differs from the sequential run"
    done <<< "$expected"
    local others
    others=$(cd "$dir" && find . -name '.*' ! -name . -print)
    [ -z "$others" ] || fail "left behind in $dir: $others"
}

# Every listed video is accounted for in the JSON lines and failure lines: made or skipped with
# its palette there (at the path the line names), or failed with a line on standard error. The
# broken video must be the one that failed. With a fourth argument `beside`, a video without a
# line may instead have its palette beside it: the job that made it was stopped by the interrupt
# after bringing its palette back and before its line was passed on, and the doc's resume drops
# finished videos from the list.
all_accounted() {
    local archive=$1 results=$2 failures=$3 beside=${4:-} video output
    while IFS= read -r video; do
        if output=$(jq -r --arg v "$video" \
            'select(.video == $v and .output != null) | .output' "$results" | tail -n 1) &&
            [ -n "$output" ]; then
            (cd "$archive" && [ -f "$output" ]) || fail "$video: its palette $output is not there"
        elif jq -s -e --arg v "$video" 'any(.[]; .video == $v and .error != null)' \
            "$results" > /dev/null; then
            grep -qF -- "$video: " "$failures" || fail "$video failed without a line: $failures"
            [ "$video" = "$BROKEN_VIDEO" ] || fail "$video failed"
        elif [ -n "$beside" ] && [ -f "$archive/${video%.*}_palette_vibrant.png" ]; then
            echo "$video: palette back, its line lost in the interrupt" >&2
        else
            fail "$video has no result line in $results"
        fi
    done < <(listed_videos "$archive")
}
