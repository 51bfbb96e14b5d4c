#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need,
# skipping those already present. Safe to run again and again.
set -euo pipefail

packages=(
  cmake g++ ninja-build pkg-config make
  qt6-base-dev libgl-dev
  libopencv-dev libpng-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg
  clang libclang-rt-14-dev
  xvfb xauth fonts-noto-color-emoji imagemagick
  desktop-file-utils appstream
  dpkg-dev file lintian
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine64
  parallel
  jq openssh-server openssh-client rsync munge slurmctld slurmd slurm-client
)

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
