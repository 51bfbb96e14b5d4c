#!/usr/bin/env bash
# Peak resident memory of the tondoreel command, each figure beside a baseline run of the same
# program on the same kind of clip, so that what the work itself holds stands out:
#   palette = an 8000 x 8000 transparent palette of a short clip, against its raster
#             (8000 x 8000 x 4 bytes = 256 MB); baseline: the same clip at 16 x 16
#   scan    = --colors-only on a two-hour clip at 1 fps (7,200 frames, all of them read with
#             360 wedges of 20 samples), against the thumbnails it must keep
#             (7,200 x 16 x 16 x 3 bytes = 5.5 MB); baseline: a 20-second clip of the same
#             size, which opens the same decoder
# The start-up footprint (--version) shows how much of every figure is the program's shared
# libraries and their initialisation rather than its work.
#
# Peak memory is GNU time's maximum resident set size, the median of ROUNDS runs (default 5):
# the scan's figure moves from run to run by up to the size of its thumbnails.
#
# Usage: bench/bench_memory.sh BUILD_DIR   (environment: ROUNDS)
# Prints "@summary|..." lines for scripts/bench.sh.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "Usage: $0 BUILD_DIR" >&2
  exit 2
fi
tondoreel="$1/src/cli/tondoreel"
if [ ! -x "$tondoreel" ]; then
  echo "$0: no tondoreel program in $1/src/cli" >&2
  exit 2
fi
for tool in /usr/bin/time ffmpeg awk; do
  if ! command -v "$tool" >/dev/null; then
    echo "$0: $tool is needed" >&2
    exit 2
  fi
done
rounds="${ROUNDS:-5}"

work="$(mktemp -d "${TMPDIR:-/tmp}/tondoreel-memory-XXXXXX")"
trap 'rm -rf -- "$work"' EXIT
export OPENCV_LOG_LEVEL=SILENT

mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }

# make_clip NAME FPS SECONDS: a 320 x 240 moving test pattern, MPEG-4 part 2 in MP4.
make_clip() {
  ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=320x240:rate=$2" -t "$3" \
    -c:v mpeg4 -q:v 5 -y "$work/$1"
}

# measure NAME ARGS...: runs tondoreel ROUNDS times with ARGS; sets NAME to the median peak
# resident memory in KiB and NAME_range to "min-max" in MiB.
measure() {
  local name="$1" round
  shift
  local peaks=()
  for ((round = 0; round < rounds; ++round)); do
    /usr/bin/time -f %M -o "$work/peak" "$tondoreel" "$@" >/dev/null
    peaks+=("$(cat "$work/peak")")
  done
  mapfile -t peaks < <(printf '%s\n' "${peaks[@]}" | sort -n)
  printf -v "$name" '%s' "${peaks[$((rounds / 2))]}"
  printf -v "${name}_range" '%s-%s' "$(mib "${peaks[0]}")" "$(mib "${peaks[-1]}")"
}

# row LABEL KIB RANGE
row() { printf '  %-36s %8s MiB   (%s)\n' "$1" "$(mib "$2")" "$3"; }

started=$SECONDS
make_clip short.mp4 30 10
make_clip baseline.mp4 1 20
make_clip two-hours.mp4 1 7200
echo "Generated the clips (320 x 240 mpeg4; 300, 20 and 7,200 frames) in $((SECONDS - started)) s"
echo "Peak resident memory, median of $rounds runs (range in brackets)"
mkdir "$work/out"

measure startup --version
echo
row "start-up footprint (--version)" "$startup" "$startup_range"

# --- Palette ---------------------------------------------------------------------------------
raster_kib=$((8000 * 8000 * 4 / 1024))
measure palette_base -q -r 16 -t -o "$work/out" "$work/short.mp4"
measure palette_peak -q -r 8000 -t -o "$work/out" "$work/short.mp4"
palette_ratio=$(ratio "$palette_peak" "$raster_kib")
palette_above_startup=$(ratio "$((palette_peak - startup))" "$raster_kib")
palette_above_base=$(ratio "$((palette_peak - palette_base))" "$raster_kib")

echo
echo "8000 x 8000 transparent palette (raster 256 MB = $(mib "$raster_kib") MiB)"
row "16 x 16 palette (baseline)" "$palette_base" "$palette_base_range"
row "8000 x 8000 palette" "$palette_peak" "$palette_peak_range"
printf '  %-36s %8s\n' "peak / raster" "$palette_ratio"
printf '  %-36s %8s\n' "(peak - start-up) / raster" "$palette_above_startup"
printf '  %-36s %8s\n' "(peak - baseline) / raster" "$palette_above_base"

# --- Scan ------------------------------------------------------------------------------------
thumbnails_kib=$((7200 * 16 * 16 * 3 / 1024))
measure scan_base -q --colors-only "$work/baseline.mp4"
measure scan_peak -q --colors-only "$work/two-hours.mp4"
scan_extra=$((scan_peak - scan_base))
scan_ratio=$(ratio "$scan_extra" "$thumbnails_kib")

echo
echo "Scan of 7,200 frames, --colors-only (thumbnails 5.5 MB = $(mib "$thumbnails_kib") MiB)"
row "20 frames (baseline, same decoder)" "$scan_base" "$scan_base_range"
row "7,200 frames" "$scan_peak" "$scan_peak_range"
printf '  %-36s %8s MiB\n' "peak - baseline" "$(mib "$scan_extra")"
printf '  %-36s %8s\n' "(peak - baseline) / thumbnails" "$scan_ratio"

echo
if at_most "$palette_ratio" 1.3; then palette_met=met; else palette_met="NOT met"; fi
if at_most "$scan_ratio" 1.05; then scan_met=met; else scan_met="NOT met"; fi
echo "@summary|Memory: 8000 px transparent palette, peak / 256 MB raster|$palette_ratio ($(mib "$palette_peak") MiB); $palette_above_startup above the $(mib "$startup") MiB start-up footprint|<= 1.3|$palette_met"
echo "@summary|Memory: scan of 7,200 frames, (peak - 20-frame run) / 5.5 MB thumbnails|$scan_ratio ($(mib "$scan_extra") MiB above $(mib "$scan_base") MiB)|<= 1.05|$scan_met"
