#!/usr/bin/env bash
# Installs the Debian packages the project needs, skipping those already present.
set -euo pipefail
PACKAGES=(cmake ninja-build g++ ccache libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libdeflate-dev libtinyxml-dev
  qt6-base-dev libqt6opengl6-dev qt6-image-formats-plugins libgl-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libluabind-dev libopenal-dev libsndfile1-dev libstb-dev libsquish-dev libmeshoptimizer-dev xvfb xauth)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
