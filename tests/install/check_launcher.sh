#!/usr/bin/env bash
# Opens files with the installed launcher the way a file manager's "Open With" does: installs
# the build into a scratch prefix, takes the Exec line of the installed desktop file, puts the
# files in place of its %F and runs it on an X display of its own (Xvfb). The window closer
# (tests/package/window_closer.h) reports the window's queue and icon and closes it.
# Usage: check_launcher.sh BUILD_DIR SCRATCH_DIR PLUGIN_DIR
set -euo pipefail
build=$1
scratch=$2
plugins=$3

rm -rf "$scratch"
prefix=$scratch/prefix
files=$scratch/files
mkdir -p "$files/Trip.mov" "$files/clips"
cmake --install "$build" --prefix "$prefix" >/dev/null

ffmpeg -nostdin -v error -f lavfi -i testsrc=duration=1:size=64x48:rate=12 -c:v mpeg4 \
  "$files/clip.mp4"
cp "$files/clip.mp4" "$files/Night Drive.MKV"
echo "not a video" >"$files/notes.txt"
# A video, a text file, a name with a blank, the same video again, a folder named like a
# video and one that is not: what a file manager hands over when all are selected.
selected=("$files/clip.mp4" "$files/notes.txt" "$files/Night Drive.MKV" "$files/clip.mp4"
  "$files/Trip.mov" "$files/clips")
# Each row starts with the pending mark U+23F3, spelled in UTF-8 so that no locale is needed.
pending=$'\xe2\x8f\xb3'
expected="queue row: $pending clip.mp4
queue row: $pending Night Drive.MKV
queue row: $pending Trip.mov"

desktop=$prefix/share/applications/org.tondoreel.TondoreelPro.desktop
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
echo "Exec=$exec_line" >&2
case $exec_line in
  *'"'* | *"'"* | *\\*) echo "quoting in the Exec line is not handled here" >&2; exit 1 ;;
esac
# Field codes as a file manager expands them for local files; %F is the one that must be there.
read -ra words <<<"$exec_line"
command=()
for word in "${words[@]}"; do
  case $word in
    %F) command+=("${selected[@]}") ;;
    %f | %u | %U) echo "the launcher takes one file or URLs ($word), not a list of files" >&2; exit 1 ;;
    %i | %c | %k) ;;
    *) command+=("$word") ;;
  esac
done
[ ${#command[@]} -gt ${#selected[@]} ] || { echo "no %F in the Exec line" >&2; exit 1; }

status=0
PATH="$prefix/bin:$PATH" XDG_DATA_DIRS="$prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" \
  QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=tondoreel_window_closer \
  timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" "${command[@]}" 2>"$scratch/window.log" ||
  status=$?
cat "$scratch/window.log" >&2
[ "$status" -eq 0 ] || { echo "the launcher's command ended with status $status" >&2; exit 1; }
grep -qx "closing window: Tondoreel Pro" "$scratch/window.log" ||
  { echo "the window was never shown" >&2; exit 1; }
rows=$(grep '^queue row: ' "$scratch/window.log" || true)
[ "$rows" = "$expected" ] || { printf 'expected the queue\n%s\n' "$expected" >&2; exit 1; }
# The installed icon, found through the theme in the prefix rather than the built-in copy.
grep -qx "window icon: org.tondoreel.TondoreelPro 48x48" "$scratch/window.log" ||
  { echo "the window does not show the installed icon" >&2; exit 1; }
echo "launcher checks passed" >&2
