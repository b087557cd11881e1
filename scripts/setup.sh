#!/usr/bin/env bash
# Installs what Quarnel needs to build, test and run, from Debian's packages.
# Fails loudly when a package cannot be installed; apt-get installs all of the
# list or nothing.
set -euo pipefail
packages=(
  cmake g++ make pkg-config python3
  libgdal-dev zlib1g-dev gdal-bin python3-gdal python3-numpy python3-scipy
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libcairo2-dev libpango1.0-dev poppler-utils xdg-utils
  r-base-core r-cran-e1071 r-cran-foreign r-cran-terra
  clang libclang-rt-14-dev
  qt6-base-dev qt6-qpa-plugins xvfb xauth xdotool fonts-dejavu-core fonts-liberation
  openbox xfwm4 dbus-daemon x11-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "setup: installing ${missing[*]}"
  if ! $sudo apt-get update -qq; then
    echo "setup: 'apt-get update' failed; cannot install ${missing[*]}" >&2
    exit 1
  fi
  if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"; then
    echo "setup: could not install the packages ${missing[*]} (see apt-get's message above); nothing was built" >&2
    exit 1
  fi
fi
