#!/usr/bin/env bash
# Remakes docs/tpi_dialog.png and docs/map_view.png: the TPI dialog filled as
# the sample run fills it, and the window with the TPI layer it adds, on a
# copy of the sample under Xvfb (or the display in DISPLAY).
# usage: scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target quarnel-screenshots -j 3 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/data/sample_dem.tif" "$root/data/sample_map.json" "$work/"
"$root/scripts/with-display.sh" "$build/bin/quarnel-screenshots" "$work" "$root/docs"
