#!/usr/bin/env bash
# Makes the README's HDR picture: generates an SDR clip of drifting colours with ffmpeg, renders
# it into HDR10 as a colourist's tools do (zimg through linear light: BT.2020, PQ, SDR white at
# 203 cd/m², 10-bit HEVC), and puts three palettes side by side: the HDR clip read plainly
# (--no-tone-map, what earlier versions gave), the HDR clip tone-mapped (the default), and the
# SDR master's.
#
# Usage: scripts/make-hdr-comparison.sh [TONDOREEL] [OUTPUT_DIR]
#   TONDOREEL   the command-line program (default build/release/src/cli/tondoreel)
#   OUTPUT_DIR  where the picture goes (default docs/hdr)
# Writes OUTPUT_DIR/hdr_palettes.png. Needs ffmpeg (with libzimg and libx265) and ImageMagick's
# montage (scripts/install-deps.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
tondoreel=${1:-build/release/src/cli/tondoreel}
out=${2:-docs/hdr}
[ -x "$tondoreel" ] || { echo "no program at $tondoreel (build it first)" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Twenty seconds of soft gradients whose hues turn once around the circle, brightening and
# darkening as they go; coded with the BT.601 matrix that the plain reading applies.
ffmpeg -nostdin -v error -y -f lavfi \
  -i "gradients=s=320x180:r=24:d=20:c0=0xd94f3d:c1=0x2f7fc1:c2=0xf2c14e:c3=0x3aa36b:speed=0.02:seed=4,hue=H=2*PI*t/20,eq=brightness='0.1*sin(2*PI*t/7)'" \
  -vf format=yuv420p -c:v libx264 -qp 0 -colorspace smpte170m -color_primaries bt709 \
  -color_trc bt709 "$work/master.mp4"
ffmpeg -nostdin -v error -y -i "$work/master.mp4" \
  -vf "zscale=tin=709:min=170m:pin=709:rin=limited:t=linear:p=709,format=gbrpf32le,zscale=p=2020:t=smpte2084:m=2020_ncl:r=limited:npl=203,format=yuv420p10le" \
  -c:v libx265 -x265-params log-level=error:crf=12:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc \
  -color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc "$work/hdr.mkv"

mkdir -p "$work/plain" "$work/mapped"
"$tondoreel" -q -r 300 --no-tone-map -o "$work/plain" "$work/hdr.mkv"
"$tondoreel" -q -r 300 -o "$work/mapped" "$work/hdr.mkv"
"$tondoreel" -q -r 300 -o "$work" "$work/master.mp4"
montage -label "HDR10, read plainly" "$work/plain/hdr_palette_vibrant.png" \
  -label "HDR10, tone-mapped" "$work/mapped/hdr_palette_vibrant.png" \
  -label "SDR master" "$work/master_palette_vibrant.png" \
  -tile 3x1 -geometry +10+10 -background '#1e1e1e' -font DejaVu-Sans -fill '#dddddd' \
  -pointsize 18 "$out/hdr_palettes.png"
echo "wrote $out/hdr_palettes.png" >&2
