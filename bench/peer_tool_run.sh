#!/usr/bin/env bash
# Times whole tool runs as a user starts them, each command a whole process,
# in one run on the same DEM: quarnel-host's TPI command (circle of 10 and
# 25 cells, TIFF out) and 3-class slope positions, against gdaldem TPI,
# gdal_translate to a deflated tiled TIFF on all cores, and GRASS
# r.neighbors on all cores + r.mapcalc (compute only: import and export are
# not timed). Wall time and peak memory come from /usr/bin/time -v (timed of
# timed_runs.sh; GRASS's compute is timed inside its session); the
# ratios the speed targets name are printed at the end.
#   bench/peer_tool_run.sh BUILD_DIR [DEM.tif ...]
# Without DEMs it makes (and keeps) a 4096 x 4096 one with make_bench_dem.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: peer_tool_run.sh BUILD_DIR [DEM.tif ...]}" && pwd)
shift
dems=("$@")
if [ ${#dems[@]} -eq 0 ]; then
  dems=("$build/bench/dem_4096.tif")
  [ -f "${dems[0]}" ] || "$here/make_bench_dem.sh" "${dems[0]}" 4096 >/dev/null
fi
host=$build/bin/quarnel-host
cores=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results=$work/results.txt

# shellcheck source=bench/timed_runs.sh
. "$here/timed_runs.sh"

# script OUT.json FORM TEMPLATE LAYER RADIUS OUTPUT: a sample script aimed at
# another layer, radius and output file.
script() { /usr/bin/python3 "$here/sample_script.py" "$@"; }

for dem in "${dems[@]}"; do
  dem=$(cd "$(dirname "$dem")" && pwd)/$(basename "$dem")
  stem=$(basename "$dem" .tif)
  size=$(gdalinfo "$dem" | sed -n 's/^Size is \([0-9]*\), .*/\1/p')
  run=$work/$stem
  mkdir -p "$run"
  "$host" new "$run/map.json" --raster "$dem" >/dev/null
  for r in 10 25; do
    script "$run/tpi_r$r.json" frmBasicTPI "$here/../data/tpi_sample_script.json" "$stem" "$r" "$run/tpi_r$r.tif"
    timed "quarnel_tpi_r${r}_$size" "$host" run "$run/map.json" --command Quarnel.cmdTPI --script "$run/tpi_r$r.json"
  done
  script "$run/slope3.json" frmSlope3 "$here/../data/slope3_sample_script.json" "$stem" 10 "$run/slope3.tif"
  timed "quarnel_slope3_r10_$size" "$host" run "$run/map.json" --command Quarnel.cmdSlope3 --script "$run/slope3.json"
  timed "gdaldem_tpi_$size" gdaldem TPI "$dem" "$run/gdaldem_tpi.tif" -q
  timed "gdal_translate_deflate_$size" gdal_translate -q -co COMPRESS=DEFLATE -co TILED=YES -co NUM_THREADS=ALL_CPUS \
    "$dem" "$run/translated.tif"
  cat >"$run/grass.sh" <<GRASS
set -e
r.in.gdal -o input="$dem" output=dem --quiet
g.region raster=dem
s=\$(date +%s.%N)
r.neighbors input=dem output=mean method=average size=21 -c nprocs=$cores --quiet --overwrite
r.mapcalc expression="tpi = dem - mean" --quiet --overwrite
e=\$(date +%s.%N)
echo "grass_tpi_r10_$size \$(echo "\$e - \$s" | bc) - - \$(cut -d' ' -f1 /proc/loadavg)"
GRASS
  grass --tmp-location EPSG:26912 --exec bash "$run/grass.sh" 2>/dev/null | grep '^grass_' >>"$results" || true
  rm -rf "$run"
done

/usr/bin/python3 - "$results" "$cores" <<'PY'
import sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
t = {r[0]: float(r[1]) for r in rows}
print(f"# whole processes, one run, {sys.argv[2]} processors (load: 1-minute load average as each started)")
for label, seconds, _cpu, peak, load in rows:
    print(f"{label:36s} {float(seconds):8.2f} s  {peak:>6s} MB  load {load}")
def ratio(label, a, b):
    if a in t and b in t:
        print(f"{label:64s} {t[a] / t[b]:6.2f}")
sizes = sorted({int(k.rsplit('_', 1)[1]) for k in t})
for n in sizes:
    print(f"# {n} x {n}")
    ratio("quarnel TPI r10 / gdaldem TPI (target <= 1.5)", f"quarnel_tpi_r10_{n}", f"gdaldem_tpi_{n}")
    ratio("GRASS r.neighbors + r.mapcalc / quarnel TPI r10 (target >= 10)", f"grass_tpi_r10_{n}", f"quarnel_tpi_r10_{n}")
    ratio("quarnel TPI r25 / r10 (target <= 1.2)", f"quarnel_tpi_r25_{n}", f"quarnel_tpi_r10_{n}")
    ratio("quarnel slope3 / TPI r10 (target <= 2)", f"quarnel_slope3_r10_{n}", f"quarnel_tpi_r10_{n}")
    ratio("quarnel TPI r10 / gdal_translate deflate", f"quarnel_tpi_r10_{n}", f"gdal_translate_deflate_{n}")
for a, b in zip(sizes, sizes[1:]):
    ratio(f"quarnel TPI r10 {b} / {a} (target <= 4.5 for 4x the cells)", f"quarnel_tpi_r10_{b}", f"quarnel_tpi_r10_{a}")
PY
