#!/usr/bin/env bash
# Generates the 4096 x 4096 float32 DEM the benchmarks run on (not part of CI).
#   bench/make_bench_dem.sh [OUT.tif] [SIZE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../build/bench_dem_4096.tif}
size=${2:-4096}
mkdir -p "$(dirname "$out")"
/usr/bin/python3 "$here/../data/make_sample_dem.py" "$out" --size "$size" "$size"
echo "$out"
