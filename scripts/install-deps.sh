#!/usr/bin/env bash
# Installs the Debian packages one purpose needs, skipping those already present. Safe to run
# again and again.
#
#   scripts/install-deps.sh run    build, run, install and package the programs
#                                  (make run, make install, make package)
#   scripts/install-deps.sh test   all of that, and what the tests and the developer tools add
#                                  (make test, test-windows, bench, fuzz)
#
# Without an argument it installs what `test` installs: everything.
set -euo pipefail

# The compiler and build tools, the libraries the programs link, dpkg-buildflags (the release
# build's hardening flags) and what cpack needs for the Debian package; the emoji font draws
# the window's own labels ("🎬 Generate Palettes").
run_packages=(
  cmake g++ ninja-build pkg-config make
  qt6-base-dev libgl-dev libqt6svg6
  libopencv-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libpng-dev zlib1g-dev
  dpkg-dev file
  fonts-noto-color-emoji
)

# GoogleTest and Google Benchmark; ffmpeg for the generated test videos; clang for the fuzz
# targets; Xvfb, ImageMagick and a plain font for the window's tests, screenshots and gallery;
# mpv, whose static BT.2390 tone mapping (on Mesa's software OpenGL under Xvfb) the HDR reading
# is checked against;
# the desktop and AppStream validators, man and lintian for the install and package tests;
# MinGW-w64, GoogleTest's sources and Wine for the Windows tests; GNU parallel, jq, an ssh
# server, rsync and Slurm (with munge) for the tests that run docs/batch.md's recipes; FUSE
# for the share whose reads hang (tests/support/hung_share_fs.cpp); tmux for the progress line
# seen on a real terminal; librsvg's rsvg-convert and xmllint, which render and check the SVG
# palettes.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg
  clang libclang-rt-14-dev
  xvfb xauth imagemagick fonts-dejavu-core
  mpv
  desktop-file-utils appstream lintian man-db
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine64
  parallel
  jq openssh-server openssh-client rsync munge slurmctld slurmd slurm-client
  libfuse3-dev fuse3
  tmux
  librsvg2-bin libxml2-utils
)

purpose=${1:-test}
case "$purpose" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac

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
