#!/usr/bin/env bash
# The one list of Debian packages that the build, the tests and the program need.
# Installs only what is missing, so a second run costs seconds.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git clang libclang-rt-14-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # input tests sent through the window system (QWindowSystemInterface)
  qt6-base-private-dev
  # the road screenshots under a virtual X server (scripts/road-screenshots.sh)
  xvfb xauth
  # the hand check: a window manager, input sent through the X server, screenshots (scripts/hand-check.sh)
  openbox xdotool imagemagick python3
  # the install test checks the desktop entry; cpack's Debian package reads its dependencies with dpkg-shlibdeps
  desktop-file-utils dpkg-dev
  # window system and web view
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev libqt6opengl6-dev libgl-dev
  # Qt's own texts (file dialogs, standard buttons) in the UI languages
  qt6-translations-l10n
  # picture libraries
  libjpeg62-turbo-dev libturbojpeg0-dev libpng-dev libgif-dev libtiff-dev
  liblcms2-dev libwebp-dev libheif-dev zlib1g-dev
  # network, archives, signatures, sound, text conversion
  libcurl4-openssl-dev libssl-dev libcpp-httplib-dev libarchive-dev libsodium-dev libasound2-dev
  # the background remover the bundled shop offers (GrabCut)
  libopencv-dev
  # every family name of a face in every language (the text faces' lookup)
  libfontconfig-dev
  # fonts the text substitution table points at
  fonts-liberation fonts-nanum fonts-noto-cjk fonts-dejavu-core
)

# --bench: reference libraries the benchmarks compare against, and public
# test photos (opencv-doc) for the correction bench (optional).
if [ "${1:-}" = "--bench" ]; then
  PACKAGES+=(libvips-dev libvips-tools libzstd-dev opencv-doc)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq || true
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
