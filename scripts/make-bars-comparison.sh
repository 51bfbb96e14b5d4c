#!/usr/bin/env bash
# Makes the README's black-bars picture: generates a scope picture (2.35:1) with ffmpeg (its
# test pattern of colour bars, gradients and moving shapes), letterboxes it into a 16:9 frame (bars of 22 rows above and below 136, 24 % of
# the frame) as a scope film on a 16:9 disc is, and puts three palettes side by side: the
# letterboxed clip as it always was, the same with --crop-bars, and the picture without bars.
#
# Usage: scripts/make-bars-comparison.sh [TONDOREEL] [OUTPUT_DIR]
#   TONDOREEL   the command-line program (default build/release/src/cli/tondoreel)
#   OUTPUT_DIR  where the picture goes (default docs/bars)
# Writes OUTPUT_DIR/bars_palettes.png. Needs ffmpeg (with libx264) and ImageMagick's montage
# (scripts/install-deps.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
tondoreel=${1:-build/release/src/cli/tondoreel}
out=${2:-docs/bars}
[ -x "$tondoreel" ] || { echo "no program at $tondoreel (build it first)" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Twenty seconds of the pattern; the same picture with and without its bars.
picture="testsrc2=s=320x136:r=24:d=20"
ffmpeg -nostdin -v error -y -f lavfi -i "$picture" \
  -vf format=yuv420p -c:v libx264 -crf 14 "$work/picture.mp4"
ffmpeg -nostdin -v error -y -f lavfi -i "$picture" \
  -vf "pad=320:180:0:22:black,format=yuv420p" -c:v libx264 -crf 14 "$work/scope.mp4"

mkdir -p "$work/barred" "$work/cropped"
"$tondoreel" -q -r 300 -o "$work/barred" "$work/scope.mp4"
"$tondoreel" -q -r 300 --crop-bars -o "$work/cropped" "$work/scope.mp4"
"$tondoreel" -q -r 300 -o "$work" "$work/picture.mp4"
montage -label "Letterboxed" "$work/barred/scope_palette_vibrant.png" \
  -label "Letterboxed, --crop-bars" "$work/cropped/scope_palette_vibrant.png" \
  -label "The picture without bars" "$work/picture_palette_vibrant.png" \
  -tile 3x1 -geometry +10+10 -background '#1e1e1e' -font DejaVu-Sans -fill '#dddddd' \
  -pointsize 18 "$out/bars_palettes.png"
echo "wrote $out/bars_palettes.png" >&2
