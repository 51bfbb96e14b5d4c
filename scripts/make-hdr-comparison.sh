#!/usr/bin/env bash
# Makes the README's HDR pictures.
#
# hdr_palettes.png: generates an SDR clip of drifting colours with ffmpeg, renders it into HDR10
# as a colourist's tools do (zimg through linear light: BT.2020, PQ, SDR white at 203 cd/m²,
# 10-bit HEVC), and puts three palettes side by side: the HDR clip read plainly (--no-tone-map,
# what earlier versions gave), the HDR clip tone-mapped (the default), and the SDR master's.
#
# hdr_highlights.png: flat PQ patches of grey, candle-flame orange and skin, their brightest
# component at 100 to 4000 cd/m², in a stream mastered for 4000 cd/m²; each patch's colour as
# the tone-mapped reading gives it (the Median palette of the patches, one wedge each) above the
# same patch as a player shows it (mpv's static BT.2390 tone mapping, on Mesa's software OpenGL
# under Xvfb, its window's screenshot).
#
# Usage: scripts/make-hdr-comparison.sh [TONDOREEL] [OUTPUT_DIR]
#   TONDOREEL   the command-line program (default build/release/src/cli/tondoreel)
#   OUTPUT_DIR  where the pictures go (default docs/hdr)
# Needs ffmpeg (with libzimg and libx265), ImageMagick, jq, mpv and xvfb-run
# (scripts/install-deps.sh installs them).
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

# The patches: frame N is hue N / 6 at level N % 6, in linear light relative to 203 cd/m²
# (zimg's nominal peak), one frame a second.
levels=(100 203 400 1000 2000 4000)
level="if(eq(mod(N,6),0),100,if(eq(mod(N,6),1),203,if(eq(mod(N,6),2),400,if(eq(mod(N,6),3),1000,if(eq(mod(N,6),4),2000,4000)))))/203"
share() { echo "if(lt(N,6),1,if(lt(N,12),$1,$2))"; }
ffmpeg -nostdin -v error -y -f lavfi \
  -i "nullsrc=s=64x64:r=1:d=18,format=gbrpf32le,geq=r='$level':g='$level*$(share 0.4 0.7)':b='$level*$(share 0.1 0.55)'" \
  -vf "zscale=tin=linear:pin=2020:p=2020:t=smpte2084:m=2020_ncl:r=limited:npl=203,format=yuv420p10le" \
  -c:v libx265 -x265-params "log-level=error:lossless=1:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc:hdr10=1:master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(40000000,50):max-cll=4000,400" \
  -color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc "$work/patches.mkv"
"$tondoreel" -q --colors-only --wedges 18 -p median "$work/patches.mkv" |
  jq -r '.colors[] | "rgb(\(.[0]),\(.[1]),\(.[2]))"' >"$work/ours.txt"

# mpv shows each frame, the script shoots its window and seeks to the next second.
cat >"$work/shoot.lua" <<'LUA'
local n, count, dir = 0, 0, mp.get_opt("shots")
local function shoot()
    mp.commandv("screenshot-to-file", string.format("%s/f%04d.png", dir, n), "window")
    n = n + 1
    if n >= count then mp.command("quit") else mp.commandv("seek", tostring(n), "absolute+exact") end
end
mp.register_event("playback-restart", function()
    if count == 0 then count = mp.get_property_number("estimated-frame-count", 1) end
    mp.add_timeout(0.25, shoot)
end)
LUA
mkdir -p "$work/shots" "$work/runtime"
chmod 700 "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime" xvfb-run -a -s "-screen 0 640x480x24" mpv --no-config \
  --really-quiet --vo=gpu --gpu-context=x11egl --hwdec=no --pause --keep-open=yes \
  --geometry=64x64 --no-border --video-unscaled=yes --osd-level=0 --dither-depth=no \
  --tone-mapping=bt.2390 --hdr-compute-peak=no --target-trc=bt.1886 --target-prim=bt.709 \
  --script="$work/shoot.lua" --script-opts=shots="$work/shots" "$work/patches.mkv" </dev/null
for i in $(seq 0 17); do
  convert "$work/shots/$(printf 'f%04d.png' "$i")" -format '%[pixel:p{32,32}]\n' info:
done >"$work/player.txt"

mapfile -t ours <"$work/ours.txt"
mapfile -t player <"$work/player.txt"
rows=()
for hue in 0 1 2; do
  for who in ours player; do
    tiles=()
    for step in 0 1 2 3 4 5; do
      i=$((hue * 6 + step))
      colour=$([ "$who" = ours ] && echo "${ours[$i]}" || echo "${player[$i]}")
      tiles+=(-size 90x44 "xc:$colour")
    done
    convert "${tiles[@]}" +append "$work/row_${hue}_$who.png"
    rows+=("$work/row_${hue}_$who.png")
  done
done
header=()
for l in "${levels[@]}"; do
  header+=(-size 90x24 -background '#1e1e1e' -fill '#dddddd' -font DejaVu-Sans -pointsize 14 \
    -gravity center "label:$l cd/m²")
done
convert "${header[@]}" +append "$work/header.png"
labels=()
for name in "grey, Tondoreel Pro" "grey, mpv" "orange, Tondoreel Pro" "orange, mpv" \
  "skin, Tondoreel Pro" "skin, mpv"; do
  labels+=(-size 170x44 -background '#1e1e1e' -fill '#dddddd' -font DejaVu-Sans -pointsize 14 \
    -gravity east "label:$name  ")
done
convert -size 170x24 xc:'#1e1e1e' "${labels[@]}" -append "$work/labels.png"
convert "$work/header.png" "${rows[@]}" -append "$work/swatches.png"
convert "$work/labels.png" "$work/swatches.png" +append -bordercolor '#1e1e1e' -border 10 \
  -define png:exclude-chunks=date,time \
  "$out/hdr_highlights.png"
echo "wrote $out/hdr_highlights.png" >&2
