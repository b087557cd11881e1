#!/usr/bin/env bash
# Times focal mean and standard deviation (circle, radius 10 and 25 cells) on
# the same DEM in one run: the engine (EngineFocalBench, reading the file),
# GRASS r.neighbors (method=average/stddev -c size=21/51, in a temporary
# location; the import is not timed) and SciPy ndimage with the same circular
# footprint; then prints the ratios.
#   bench/peer_focal.sh BUILD_DIR [DEM.tif]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: peer_focal.sh BUILD_DIR [DEM.tif]}
dem=${2:-$build/bench/dem_4096.tif}
[ -f "$dem" ] || "$here/make_bench_dem.sh" "$dem" 4096 >/dev/null
dem=$(cd "$(dirname "$dem")" && pwd)/$(basename "$dem")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "# DEM: $dem ($(nproc) processors)"
QUARNEL_BENCH_DEM=$dem "$build/bin/EngineFocalBench" --benchmark_filter='File' --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$work/quarnel.json"
/usr/bin/python3 - "$work/quarnel.json" >"$work/times.txt" <<'PY'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    name = b["run_name"]  # BM_FocalMeanFile/10/real_time
    stat = "mean" if "Mean" in name else "std"
    radius = name.split("/")[1]
    print(f"quarnel_{stat}_r{radius} {b['real_time'] / 1000.0:.3f}")
PY

cat >"$work/grass.sh" <<GRASS
set -e
r.in.gdal -o input="$dem" output=dem --quiet
g.region raster=dem
for spec in "average 21 mean_r10" "stddev 21 std_r10" "average 51 mean_r25"; do
  set -- \$spec
  s=\$(date +%s.%N)
  r.neighbors input=dem output=out_\$3 method=\$1 size=\$2 -c --quiet --overwrite
  e=\$(date +%s.%N)
  echo "grass_\$3 \$(echo "\$e - \$s" | bc)"
done
GRASS
grass --tmp-location EPSG:26912 --exec bash "$work/grass.sh" 2>/dev/null | grep '^grass_' >>"$work/times.txt"
/usr/bin/python3 "$here/peer_focal_scipy.py" "$dem" 10 25 >>"$work/times.txt"

/usr/bin/python3 - "$work/times.txt" <<'PY'
import sys
t = dict(line.split() for line in open(sys.argv[1]) if line.strip())
t = {k: float(v) for k, v in t.items()}
for k in sorted(t):
    print(f"{k:20s} {t[k]:8.3f} s")
def ratio(a, b, label):
    if a in t and b in t:
        print(f"{label:48s} {t[b] / t[a]:7.1f}x")
print("# speed-ups of the engine (peer time / engine time)")
for stat in ("mean", "std"):
    for r in ("10", "25"):
        ratio(f"quarnel_{stat}_r{r}", f"grass_{stat}_r{r}", f"GRASS r.neighbors {stat} r{r}")
        ratio(f"quarnel_{stat}_r{r}", f"scipy_{stat}_r{r}", f"SciPy ndimage {stat} r{r}")
for stat in ("mean", "std"):
    a, b = f"quarnel_{stat}_r10", f"quarnel_{stat}_r25"
    if a in t and b in t:
        print(f"{'engine ' + stat + ' radius 25 / radius 10':48s} {t[b] / t[a]:7.2f}")
PY
