#!/usr/bin/env bash
# The Debian 12 (bookworm) packages the project needs to build, test and run.
#
#   tools/install-deps.sh                 installs those missing (apt-get, --no-install-recommends)
#   tools/install-deps.sh --check         lists those missing, one a line; exits 1 if any, 0 if none
#   tools/install-deps.sh [--check] NAME… the same for the named packages instead of the project's list
set -euo pipefail
PACKAGES=(cmake ninja-build g++ pkg-config ccache lld libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  libdeflate-dev libtinyxml-dev qt6-base-dev libqt6opengl6-dev qt6-image-formats-plugins libgl-dev libegl-dev
  libegl-mesa0 libgl1-mesa-dri libluabind-dev libopenal-dev libsndfile1-dev libstb-dev libsquish-dev libmeshoptimizer-dev
  xvfb xauth openbox)

check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
[ $# -gt 0 ] && PACKAGES=("$@")

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ $check -eq 1 ]; then
  [ ${#missing[@]} -eq 0 ] && exit 0
  echo "Missing packages:"
  printf '%s\n' "${missing[@]}"
  exit 1
fi
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
