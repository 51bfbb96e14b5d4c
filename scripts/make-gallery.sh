#!/usr/bin/env bash
# Makes the README's profile gallery: generates a one-minute clip of changing scenes with
# ffmpeg (the same clip on every run with the same ffmpeg), draws its palette with each of the
# seven colour profiles through the command-line program, and puts them side by side.
#
# Usage: scripts/make-gallery.sh [TONDOREEL] [OUTPUT_DIR]
#   TONDOREEL   the command-line program (default build/release/src/cli/tondoreel, made by
#               `make run` or `cmake --preset release && cmake --build --preset release`)
#   OUTPUT_DIR  where the two pictures go (default docs/gallery)
# Writes OUTPUT_DIR/clip_frames.png (eight frames of the clip, 7.5 s apart) and
# OUTPUT_DIR/profiles.png (the seven palettes, in the window's order). Needs ffmpeg and
# ImageMagick's montage (scripts/install-deps.sh installs both).
set -euo pipefail
cd "$(dirname "$0")/.."
tondoreel=${1:-build/release/src/cli/tondoreel}
out=${2:-docs/gallery}
[ -x "$tondoreel" ] || { echo "no program at $tondoreel (build it first)" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The clip of the gallery (scripts/gallery-clip.sh).
source scripts/gallery-clip.sh
make_gallery_clip "$work/clip.mp4"

# Eight frames, 7.5 s apart, in a row.
ffmpeg -nostdin -v error -y -i "$work/clip.mp4" \
  -vf "fps=2/15,scale=160:90,tile=8x1:padding=4:color=0x1e1e1e" -frames:v 1 \
  "$out/clip_frames.png"

profiles=(Average Mode Vibrant Dominant Median Highlight Weighted)
tiles=()
for profile in "${profiles[@]}"; do
  "$tondoreel" -q -p "$profile" -r 240 -o "$work" "$work/clip.mp4"
  tiles+=(-label "$profile" "$work/clip_palette_${profile,,}.png")
done
montage "${tiles[@]}" -tile 7x1 -geometry +10+10 -background '#1e1e1e' \
  -font DejaVu-Sans -fill '#dddddd' -pointsize 18 "$out/profiles.png"
echo "wrote $out/clip_frames.png and $out/profiles.png" >&2
