#!/bin/sh
# Packs a build as `make package` does (cpack -G DEB) into a folder of its
# own and runs lintian on the package; fails on any lintian error and shows
# its warnings. Usage: lintian-check.sh <cpack> <lintian> <build folder>
set -e
cpack=$1
lintian=$2
build=$3
out="$build/lintian-package"

rm -rf "$out"
mkdir -p "$out"
if ! "$cpack" -G DEB -B "$out" --config "$build/CPackConfig.cmake" > "$out/cpack.log" 2>&1; then
  cat "$out/cpack.log" >&2
  exit 1
fi
set -- "$out"/*.deb
[ -f "$1" ] || { echo "cpack made no .deb in $out" >&2; exit 1; }
"$lintian" --fail-on error --display-level ">=warning" --tag-display-limit 0 "$1"
echo "lintian: no errors in $(basename "$1")"
