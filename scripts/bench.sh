#!/usr/bin/env bash
# Runs every benchmark of a Release build configured with -DTONDOREEL_BENCH=ON, one section
# after another, then prints a markdown table of the ratios against their goals, ready for the
# README. Each ratio is measured side by side within one run; absolute times alone prove
# little on a shared machine.
#
# Usage: scripts/bench.sh BUILD_DIR      (make bench builds build/bench and calls this)
# Exit status: 0 when every benchmark ran (whether or not its goal was met), 1 otherwise.
set -uo pipefail

if [ $# -ne 1 ]; then
  echo "Usage: $0 BUILD_DIR" >&2
  exit 2
fi
build="$1"
bench_dir="$build/bench"
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"

# No camera probing through gphoto2 and no OpenCV log lines in the benchmarks' output.
export OPENCV_VIDEOIO_PRIORITY_GPHOTO2=0
export OPENCV_LOG_LEVEL=SILENT

logs="$(mktemp -d "${TMPDIR:-/tmp}/tondoreel-bench-XXXXXX")"
trap 'rm -rf -- "$logs"' EXIT
failed=()

# section NAME LOG COMMAND...: runs COMMAND, showing its output and keeping it in LOG.
section() {
  local name="$1" log="$2" started=$SECONDS status
  shift 2
  printf '\n==================== %s ====================\n\n' "$name"
  "$@" 2>&1 | tee "$logs/$log"
  status=${PIPESTATUS[0]}
  printf '\n(%s: %d s, exit status %d)\n' "$name" "$((SECONDS - started))" "$status"
  if [ "$status" -ne 0 ]; then
    failed+=("$name")
  fi
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

for program in bench_profiles bench_scan bench_palette bench_responsiveness bench_read_silence bench_color_reading bench_decode_skipping; do
  if [ ! -x "$bench_dir/$program" ]; then
    echo "$0: $bench_dir/$program is missing: configure with -DTONDOREEL_BENCH=ON and build" >&2
    exit 2
  fi
done

started=$SECONDS
revision="$(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown)"
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  revision="$revision (with uncommitted changes)"
fi
echo "Tondoreel Pro benchmarks: revision $revision, $(nproc) cores, load average $(load)"

section "Reduction: each profile over one video's 360 pools of 5,120 pixels" profiles.log \
  "$bench_dir/bench_profiles" --benchmark_out="$logs/profiles.json" --benchmark_out_format=json
section "Scan overhead: the serial extraction against the bare decode-and-shrink loop, and the gain of a second thread" scan.log \
  "$bench_dir/bench_scan"
section "Palette: render and save, ours against the single-thread writer and libpng" palette.log \
  "$bench_dir/bench_palette"
section "Memory: peak resident size of the tondoreel command" memory.log \
  "$repo/bench/bench_memory.sh" "$build"
section "Responsiveness: the window's event loop during a 1080p run, offscreen" responsiveness.log \
  env QT_QPA_PLATFORM=offscreen "$bench_dir/bench_responsiveness"
# Offscreen, nothing is drawn on a screen; under an X server (Xvfb) every repaint goes through
# the window system, as it does on a desktop.
section "Responsiveness: the same under an X server (Xvfb)" responsiveness-xcb.log \
  xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb "$bench_dir/bench_responsiveness"

# A 4K H.264 clip whose only keyframe precedes 40 s of frames, read as a run reads it (360
# wedges: every frame grabbed in turn) and with one wedge, so that every read is a seek that
# decodes its way from the keyframe: the longest silence a sound file can have here.
read_silence() {
  local clip="$logs/uhd-one-keyframe.mp4"
  ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=3840x2160:rate=30:duration=40" \
    -c:v libx264 -preset ultrafast -g 1200 -pix_fmt yuv420p "$clip" || return 1
  "$bench_dir/bench_read_silence" "$clip" &&
    "$bench_dir/bench_read_silence" --wedges 1 "$clip"
}
section "Read silence: the longest wait for a sign of life from a sound 4K video" read-silence.log \
  read_silence
section "Colour readings: HDR tone-mapped and shown colours against the plain reading, 1080p and 4K HEVC 10-bit" color-reading.log \
  "$bench_dir/bench_color_reading"
# Pins itself to two processors; ffmpeg's decodes, its baseline, run on the same two.
section "Decoding only what the samples need: the scan against the reading as it was and ffmpeg, 2 cores" decode-skipping.log \
  "$bench_dir/bench_decode_skipping"

# ---------------------------------------------------------------------------------------------
# The summary, read back from the sections' output. A figure that cannot be found (a program
# changed its output) shows as "see above" rather than stopping the table.

# scan_row CLIP_PREFIX COLUMN: the value under COLUMN in the scan table's row for CLIP_PREFIX.
scan_row() {
  awk -F'|' -v clip="$1" -v column="$2" '
    function trim(s) { gsub(/^ +| +$/, "", s); return s }
    /^\| clip \|/ { for (i = 2; i < NF; ++i) index_of[trim($i)] = i; next }
    index($0, "| " clip) == 1 && (column in index_of) { print trim($(index_of[column])); exit }
  ' "$logs/scan.log"
}

verdict() { awk -v v="$1" -v goal="$2" 'BEGIN { print (v != "" && v + 0 <= goal) ? "met" : "NOT met" }'; }

scan_rows() {
  local clip serial scan decode_ratio cores
  for clip in "1080p 30 fps" "1080p 60 fps"; do
    serial="$(scan_row "$clip" "serial/bare")"
    scan="$(scan_row "$clip" "scan/bare")"
    decode_ratio="$(scan_row "$clip" "scan/decode")"
    cores="$(scan_row "$clip" "cores decode/bare/serial/scan")"
    if [ -z "$serial" ]; then
      echo "| Scan overhead, $clip: serial extraction / bare loop, one thread each | see above | <= 1.05 | ? |"
      echo "| Overlap gain, $clip: two-thread extract_colors / one-thread bare loop | see above | - | - |"
      continue
    fi
    echo "| Scan overhead, $clip: serial extraction / bare loop, one thread each | $serial (cores decode/bare/serial/scan: $cores) | <= 1.05 | $(verdict "$serial" 1.05) |"
    echo "| Overlap gain, $clip: two-thread extract_colors / one-thread bare loop | $scan (against decoding alone: $decode_ratio) | - | - |"
  done
}

# The profiles' CPU time per video beside the least a 2-hour plan costs: decoding its 7,200
# frames, at the 1080p 30 fps clip's decoding time per read.
reduction_row() {
  local reads decode two_hours times largest
  reads="$(scan_row "1080p 30 fps" "reads")"
  decode="$(scan_row "1080p 30 fps" "decode s")"
  times="$(awk -F'"' '
      /"name":/ { name = $4; sub(/^video\//, "", name) }
      /"cpu_time":/ { split($0, p, ": *"); sub(/,.*/, "", p[2]); printf "%s %.0f, ", name, p[2] }
    ' "$logs/profiles.json" 2>/dev/null)"
  largest="$(awk -F'"' '/"cpu_time":/ { split($0, p, ": *"); sub(/,.*/, "", p[2]); if (p[2] + 0 > m) m = p[2] + 0 } END { print m }' "$logs/profiles.json" 2>/dev/null)"
  if [ -z "$times" ]; then
    echo "| Reduction, ms of CPU per video | see above | a small share of a run | ? |"
    return
  fi
  if [ -n "$reads" ] && [ -n "$decode" ] && [ "$reads" -gt 0 ]; then
    two_hours="$(awk -v d="$decode" -v r="$reads" 'BEGIN { printf "%.0f", d / r * 7200 }')"
    share="$(awk -v m="$largest" -v s="$two_hours" 'BEGIN { printf "%.1f", m / 10 / s }')"
    echo "| Reduction: ms of CPU per video, against the $two_hours s that decoding the 7,200 1080p frames of a 2-hour plan takes at the least | ${times%, } | a small share of a run | largest: $share % |"
  else
    echo "| Reduction, ms of CPU per video | ${times%, } | a small share of a run | see above |"
  fi
}

# The render table's 8000 rows: the raster in huge pages against a plain vector's first touch.
first_touch_row() {
  local ratios
  ratios="$(awk -F'|' '
      function trim(s) { gsub(/^ +| +$/, "", s); return s }
      /^Render, / { inside = 1; next }
      /^Render \+ save/ { inside = 0 }
      inside && $1 ~ /^ *8000 +RGBA? *$/ {
        split(trim($1), sm, / +/); split(trim($2), r, / +/)
        printf "%s%s %s", (n++ ? ", " : ""), sm[2], r[3]
      }
    ' "$logs/palette.log")"
  echo "| Palette 8000 render: raster in huge pages / plain vector (first touch) | ${ratios:-see above} | most of the page faults gone | - |"
}

summary_lines() {
  local lines
  lines="$(grep -h '^@summary|' "$1" 2>/dev/null | sed 's/^@summary//; s/|/ | /g; s/$/ |/; s/^ //')"
  if [ -z "$lines" ]; then
    echo "| $(basename "$1" .log) | see above | | ? |"
  else
    echo "$lines"
  fi
}

printf '\n==================== Summary ====================\n\n'
echo "Revision $revision; $(nproc) cores; load average at the end $(load); $((SECONDS - started)) s in all."
echo
echo "| Measure | Result | Goal | Status |"
echo "|---|---|---|---|"
scan_rows
reduction_row
summary_lines "$logs/palette.log"
first_touch_row
summary_lines "$logs/memory.log"
summary_lines "$logs/responsiveness.log"
summary_lines "$logs/responsiveness-xcb.log"
summary_lines "$logs/read-silence.log"
summary_lines "$logs/color-reading.log"
summary_lines "$logs/decode-skipping.log"

if [ ${#failed[@]} -gt 0 ]; then
  echo
  echo "Failed to run: ${failed[*]}" >&2
  exit 1
fi
