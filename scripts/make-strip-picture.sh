#!/usr/bin/env bash
# Makes the README's picture of a strip beside its disc: the gallery's clip
# (scripts/gallery-clip.sh) drawn with the default profile as a disc and as a strip of the same
# height, side by side.
#
# Usage: scripts/make-strip-picture.sh [TONDOREEL] [OUTPUT_DIR]
#   TONDOREEL   the command-line program (default build/release/src/cli/tondoreel)
#   OUTPUT_DIR  where the picture goes (default docs/gallery)
# Writes OUTPUT_DIR/strip_beside_disc.png. Needs ffmpeg and ImageMagick's convert
# (scripts/install-deps.sh installs both).
set -euo pipefail
cd "$(dirname "$0")/.."
tondoreel=${1:-build/release/src/cli/tondoreel}
out=${2:-docs/gallery}
[ -x "$tondoreel" ] || { echo "no program at $tondoreel (build it first)" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source scripts/gallery-clip.sh
make_gallery_clip "$work/clip.mp4"

# A strip is a quarter as high as it is wide: four times the disc's side gives the same height.
"$tondoreel" -q -r 240 -o "$work" "$work/clip.mp4"
"$tondoreel" -q -r 960 --shape strip -o "$work" "$work/clip.mp4"
convert "$work/clip_palette_vibrant.png" "$work/clip_palette_vibrant_strip.png" \
  -background '#1e1e1e' -bordercolor '#1e1e1e' -border 10 +append "$out/strip_beside_disc.png"
echo "wrote $out/strip_beside_disc.png" >&2
