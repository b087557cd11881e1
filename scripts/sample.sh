#!/usr/bin/env bash
# Installs dependencies, builds, and runs the main job on the bundled sample
# data: a TPI raster (circle of 10 cells, TIFF output) from the sample DEM.
# The run works on a copy of data/ in build/sample-run/, so the repository
# stays clean and every run starts from the same map document.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build" -DQUARNEL_BUILD_TESTS=OFF -DQUARNEL_BUILD_BENCH=OFF
run="$root/build/sample-run"
rm -rf "$run"
mkdir -p "$run"
cp "$root/data/sample_dem.tif" "$root/data/sample_map.json" "$root/data/tpi_sample_script.json" "$run/"
"$root/build/bin/quarnel-host" run "$run/sample_map.json" --command Quarnel.cmdTPI --script "$run/tpi_sample_script.json"
echo "Output raster: $run/TPI.tif (layer added to $run/sample_map.json)"
