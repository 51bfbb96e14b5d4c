#!/usr/bin/env bash
# The progress line under a real terminal: tmux runs the command in an 80-column window, and the
# screen is read back while the run goes on. Every redraw must stay on one line (a line wider
# than the terminal wraps, and each redraw then leaves one more line behind), and after the
# window is narrowed to 50 columns the line follows it.
# Usage: check_progress_in_tmux.sh TONDOREEL SCRATCH_DIR
set -euo pipefail
program=$1
scratch=$2
rm -rf "$scratch"
folder="$scratch/Holidays in the mountains 2026/Day three"
mkdir -p "$folder" "$scratch/out"
video="$folder/the long walk up the hill.mp4"
ffmpeg -nostdin -v error -f lavfi -i testsrc=duration=240:size=320x240:rate=25 -c:v mpeg4 "$video"

# A server of its own, so that no other tmux session of the machine is touched.
tmux_() { tmux -L "tondoreel-progress-$$" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true' EXIT

cd "$scratch"
tmux_ new-session -d -s run -x 80 -y 24 \
  "'$program' --cpu 25 -r 64 -o out 'Holidays in the mountains 2026/Day three/the long walk up the hill.mp4'; echo DONE; sleep 60"

# The rows of the screen that hold the progress line: "[1/1]" starts it, "%" ends it.
progress_rows() { tmux_ capture-pane -p -t run | grep -c '\[1/1\]' || true; }
# The widest row of the progress line, in columns, not bytes: the ellipsis of a cut name is
# three bytes and one column. (The result line that ends the run may wrap: it is written once.)
widest_row() {
  tmux_ capture-pane -p -t run | { grep '\[1/1\]' || true; } | sed 's/\xe2\x80\xa6/./g' |
    awk '{ if (length($0) > w) w = length($0) } END { print w + 0 }'
}
finished() { tmux_ capture-pane -p -t run | grep -q '^DONE'; }

check_screen() {
  local columns=$1 rows width
  rows=$(progress_rows)
  width=$(widest_row)
  if [ "$rows" -gt 1 ]; then
    echo "after $samples samples at $columns columns, the progress line fills $rows rows:" >&2
    tmux_ capture-pane -p -t run >&2
    exit 1
  fi
  if [ "$width" -ge "$columns" ]; then
    echo "a row is $width columns wide in a terminal of $columns:" >&2
    tmux_ capture-pane -p -t run >&2
    exit 1
  fi
}

samples=0
# The line appears once the video is opened.
for _ in $(seq 100); do
  [ "$(progress_rows)" -eq 1 ] && break
  finished && break
  sleep 0.05
done
[ "$(progress_rows)" -eq 1 ] || { echo "the progress line was never seen" >&2; tmux_ capture-pane -p -t run >&2; exit 1; }
# A second at 80 columns: the run redraws its line a few dozen times meanwhile.
for _ in $(seq 10); do
  sleep 0.1
  finished && break
  check_screen 80
  samples=$((samples + 1))
done
finished && { echo "the run ended before the terminal could be narrowed; make the clip longer" >&2; exit 1; }

# Narrowed while the command is held still, so that the run cannot end meanwhile; it gets the
# SIGWINCH when it goes on.
pane=$(tmux_ list-panes -t run -F '#{pane_pid}')
command_pid=$(pgrep -P "$pane" -f tondoreel || echo "$pane")
kill -STOP "$command_pid"
tmux_ resize-window -t run -x 50
sleep 0.3
kill -CONT "$command_pid"
narrow=0
for _ in $(seq 50); do
  sleep 0.1
  finished && break
  check_screen 50
  samples=$((samples + 1))
  [ "$(progress_rows)" -eq 1 ] && narrow=$((narrow + 1))
done
[ "$narrow" -gt 0 ] || { echo "the progress line was not seen at 50 columns" >&2; tmux_ capture-pane -p -t run >&2; exit 1; }
echo "progress line: one row in each of $samples samples at 80, then 50 columns" >&2
