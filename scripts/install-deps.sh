#!/bin/sh
# Installs the Debian packages the build needs: as root with apt-get,
# otherwise prints the one command to run. Usage: install-deps.sh [test|bench|fuzz|package]
set -e

packages="cmake make g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-charts-dev libgl-dev zlib1g-dev libsqlite3-dev gettext fonts-dejavu-core libemf2svg-dev libwmf-dev qt6-svg-dev libhunspell-dev"
case "$1" in
  # The tests read word processors' files back through LibreOffice, check
  # symbol fonts against the X11 encoding tables, validate the software-centre
  # data and pack the build as a Debian package for lintian.
  test) packages="$packages libreoffice-writer-nogui xfonts-encodings appstream lintian dpkg-dev file" ;;
  bench) packages="$packages libbenchmark-dev libpugixml-dev" ;;
  fuzz) packages="$packages clang libclang-rt-14-dev" ;;
  package) packages="$packages dpkg-dev file" ;;
esac

missing=""
for p in $packages; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing="$missing $p" ;;
  esac
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y $missing
else
  echo "These Debian packages are missing. Install them with:"
  echo
  echo "  sudo apt-get install -y$missing"
  echo
  exit 1
fi
