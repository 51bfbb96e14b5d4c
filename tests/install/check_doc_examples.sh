#!/usr/bin/env bash
# The examples of the command's manual page and of README's Command line section, run as
# written, each in a fresh shell, in a folder that holds what they name (sunset.mp4, clip.mkv,
# film.mkv, long enough for a start at half a minute, a folder videos with a video in it and
# one in a sub-folder). Each must succeed and leave what
# its text says; README's JSON line must have the keys, in their order, of the line the
# program prints.
# Usage: check_doc_examples.sh TONDOREEL MAN_PAGE README SCRATCH_DIR
set -euo pipefail
program=$1
man_page=$2
readme=$3
scratch=$4

rm -rf "$scratch"
mkdir -p "$scratch/videos/sub"
clip() { ffmpeg -nostdin -v error -f lavfi -i "testsrc=duration=$2:size=96x64:rate=12" -c:v "$3" "$scratch/$1"; }
clip sunset.mp4 2 mpeg4
clip clip.mkv 2 mpeg4
clip film.mkv 40 mpeg4
clip videos/a.mp4 1 mpeg4
clip videos/sub/b.mp4 1 mpeg4
bin=$(cd "$(dirname "$program")" && pwd)

# Runs one documented command line in a fresh shell with the program first on the PATH.
run_example() {
  echo "== $1" >&2
  (cd "$scratch" && env PATH="$bin:$PATH" bash -c "$1") >"$scratch/out.txt" 2>"$scratch/err.txt" ||
    { echo "failed as written: $1" >&2; cat "$scratch/err.txt" >&2; exit 1; }
}

# The manual page: each example is a .TP paragraph whose .B line is the command.
man_examples=$(awk '/^\.SH EXAMPLES/ { on = 1; next } /^\.SH/ { on = 0 }
                    on && previous == ".TP" && /^\.B / { sub(/^\.B /, ""); print }
                    { previous = $0 }' "$man_page" | sed 's/\\-/-/g')
[ "$(wc -l <<<"$man_examples")" -ge 3 ] || { echo "no examples found in $man_page" >&2; exit 1; }
while IFS= read -r example; do
  run_example "$example"
done <<<"$man_examples"
for made in sunset_palette_vibrant.png film_palette_vibrant.png palettes/a_palette_vibrant.png \
  palettes/b_palette_vibrant.png; do
  [ -f "$scratch/$made" ] || { echo "the examples did not make $made" >&2; exit 1; }
done

# README: the block that runs the sample, then the JSON line it shows.
readme_commands=$(awk '/^tondoreel -r 800 -p vibrant sunset.mp4/ { on = 1 }
                       on && /^```/ { exit } on { sub(/ +#.*/, ""); print }' "$readme")
[ -n "$readme_commands" ] || { echo "README's sample commands are gone" >&2; exit 1; }
json_command=""
while IFS= read -r command; do
  run_example "$command"
  case "$command" in *--colors-only*) json_command=$command; cp "$scratch/out.txt" "$scratch/json.txt" ;; esac
done <<<"$readme_commands"
[ -n "$json_command" ] || { echo "README shows no --colors-only command" >&2; exit 1; }
shown=$(awk '/^```json/ { on = 1; next } on && /^```/ { exit } on { print; exit }' "$readme")
printed=$(head -n 1 "$scratch/json.txt")
keys() { jq -c 'keys_unsorted' <<<"$1"; }
[ "$(keys "$shown")" = "$(keys "$printed")" ] ||
  { echo "README's JSON line has $(keys "$shown"); the program prints $(keys "$printed")" >&2; exit 1; }
[ "$(jq -c '.colors | length' <<<"$shown")" = "$(jq -c '.colors | length' <<<"$printed")" ] ||
  { echo "README's JSON line has another number of colours than its command prints" >&2; exit 1; }
echo "documented examples ran as written" >&2
