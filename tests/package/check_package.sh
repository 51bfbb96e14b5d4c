#!/usr/bin/env bash
# Builds the Debian package from an already built tree, checks it with lintian, unpacks it into
# a scratch root and runs both programs from there, as a user would after installing it.
# Usage: check_package.sh BUILD_DIR SCRATCH_DIR PLUGIN_DIR VERSION
# PLUGIN_DIR holds generic/ with the window closer (window_closer.h) that ends the window run.
set -euo pipefail
build=$1
scratch=$2
plugins=$3
version=$4

rm -rf "$scratch"
mkdir -p "$scratch/out" "$scratch/palettes"
step() { echo "== $*" >&2; }

step "cpack"
if ! cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  exit 1
fi
debs=("$scratch"/out/tondoreel-pro_"$version"_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "no tondoreel-pro_${version}_*.deb" >&2; exit 1; }
deb=${debs[0]}

step "control fields"
[ "$(dpkg-deb -f "$deb" Package)" = tondoreel-pro ]
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ]
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends" >&2
# Read off the linked libraries, so the toolkit and the video libraries must be among them; the
# toolkit's SVG support draws the window's icon. OpenCV's video capture, with the hundreds of
# libraries it brings, is no longer one: the programs read videos through libav themselves.
for library in libqt6widgets6 libavformat libavcodec libopencv-imgproc libqt6svg6; do
  grep -q "$library" <<<"$depends" || { echo "Depends lacks $library" >&2; exit 1; }
done
if grep -q libopencv-videoio <<<"$depends"; then
  echo "Depends has libopencv-videoio, which no program links" >&2
  exit 1
fi
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 2 ] || { echo "no long description" >&2; exit 1; }

step "lintian"
# Every tag lintian knows, pedantic and experimental ones included. The package may show only
# the tags accepted here, each with why it does not apply (accepted[TAG]="why"); today none.
declare -A accepted=()
report=$(lintian -EI --pedantic --fail-on none "$deb") || { echo "lintian failed" >&2; exit 1; }
[ -z "$report" ] || echo "$report" >&2
unexpected=$(awk '$1 ~ /^[EWIPX]:$/ { print $3 }' <<<"$report" | sort -u |
  while read -r tag; do [ -n "${accepted[$tag]+set}" ] || echo "$tag"; done)
[ -z "$unexpected" ] || { echo "lintian tags not accepted:" $unexpected >&2; exit 1; }

step "unpack"
root="$scratch/root"
dpkg-deb -x "$deb" "$root"

step "tondoreel --version"
answer=$("$root/usr/bin/tondoreel" --version)
[ "$answer" = "tondoreel $version" ] || { echo "--version said '$answer'" >&2; exit 1; }

step "a palette of a generated clip"
ffmpeg -nostdin -v error -f lavfi -i testsrc=duration=2:size=96x64:rate=12 -c:v mpeg4 \
  "$scratch/clip.mp4"
timeout 120 "$root/usr/bin/tondoreel" -q -r 64 -o "$scratch/palettes" "$scratch/clip.mp4"
palette="$scratch/palettes/clip_palette_vibrant.png"
read -r format width height colours < <(identify -format '%m %w %h %k\n' "$palette")
echo "palette: $format ${width}x$height, $colours colours" >&2
[ "$format $width $height" = "PNG 64 64" ]
# The test pattern's bars give many wedge colours; a failed decode would leave a black disc.
[ "$colours" -gt 8 ] || { echo "palette has only $colours colours" >&2; exit 1; }

step "the window, shown offscreen and closed"
status=0
QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=tondoreel_window_closer \
  timeout 60 "$root/usr/bin/tondoreel-pro" 2>"$scratch/window.log" || status=$?
cat "$scratch/window.log" >&2
[ "$status" -eq 0 ] || { echo "tondoreel-pro ended with status $status" >&2; exit 1; }
grep -qx "closing window: Tondoreel Pro" "$scratch/window.log" ||
  { echo "the window was never shown" >&2; exit 1; }
echo "package checks passed" >&2
