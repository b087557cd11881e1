#!/usr/bin/env bash
# Remakes the pictures of the forms on screen, under Xvfb (or the display in
# DISPLAY): docs/tpi_dialog.png and docs/map_view.png (the TPI dialog filled
# as the sample run fills it, and the window with the TPI layer it adds, on a
# copy of the sample), docs/screens/<form>.png, every form of every command
# as it first shows, taken by the screen check that walks them all,
# docs/screens/map_*.png, the map's checks on screen at the states they check,
# and docs/screens/<meter>_running.png, each progress meter part way through.
# usage: scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target quarnel-screenshots test_platform_screen -j 3 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/data/sample_dem.tif" "$root/data/sample_map.json" "$work/"
"$root/scripts/with-display.sh" "$build/bin/quarnel-screenshots" "$work" "$root/docs"
mkdir -p "$root/docs/screens"
rm -f "$root/docs/screens/"*.png
QUARNEL_SCREENS_DIR="$root/docs/screens" QUARNEL_RESOURCE_DIR="$root/resources" \
  "$root/scripts/with-display.sh" "$build/bin/test_platform_screen" --gtest_filter='EveryForm.*:MapOnScreen.*:MeterBars.*' >/dev/null
echo "wrote $(ls "$root/docs/screens" | wc -l) pictures into docs/screens"
