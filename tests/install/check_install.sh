#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that every file arrived.
set -euo pipefail
build_dir=$1
prefix=$2
rm -rf "$prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

expected=(
  bin/tondoreel-pro
  bin/tondoreel
  share/applications/org.tondoreel.TondoreelPro.desktop
  share/metainfo/org.tondoreel.TondoreelPro.metainfo.xml
  share/icons/hicolor/scalable/apps/org.tondoreel.TondoreelPro.svg
  share/man/man1/tondoreel.1.gz
  share/man/man1/tondoreel-pro.1.gz
)
status=0
for file in "${expected[@]}"; do
  if [ ! -e "$prefix/$file" ]; then
    echo "missing after install: $file" >&2
    status=1
  fi
done
for program in tondoreel-pro tondoreel; do
  if [ -e "$prefix/bin/$program" ] && [ ! -x "$prefix/bin/$program" ]; then
    echo "not executable: bin/$program" >&2
    status=1
  fi
done
desktop-file-validate "$prefix/share/applications/org.tondoreel.TondoreelPro.desktop" || status=1
exit $status
