#!/usr/bin/env bash
# Times whole tool runs at regional sizes, each command a whole process, in
# one run per size: quarnel-host's TPI command (circle of 10 and 25 cells,
# TIFF out) and 3-class slope positions, against gdal_translate recompressing
# each TPI run's own output into the same kind of file (tiled, DEFLATE,
# predictor 3, all cores: the cost of writing that result at all), of the
# DEM likewise, and gdaldem TPI (the same output options). Wall time, CPU time (user + system)
# and peak memory come from /usr/bin/time -v; the 1-minute load average is
# printed with each figure; the ratios the targets name come at the end.
#   bench/peer_regional.sh BUILD_DIR DATA_DIR [SIZE ...]   (default 4096 16384 32768 65536)
#   KEEP=DIR bench/peer_regional.sh ...   keeps each Quarnel output in DIR/<size>/
# DATA_DIR holds the DEMs, made once and kept there: dem_4096.tif by
# make_bench_dem.sh, each larger one a mosaic of that one, tiled and
# deflated like it (a 65536 x 65536 DEM takes 17 GB as cells, about 5 GB as
# a file). Each size needs room for its DEM, one output at a time and the
# session's scratch: keep DATA_DIR out of the repository.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: peer_regional.sh BUILD_DIR DATA_DIR [SIZE ...]}" && pwd)
data=${2:?usage: peer_regional.sh BUILD_DIR DATA_DIR [SIZE ...]}
shift 2
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(4096 16384 32768 65536)
mkdir -p "$data"
data=$(cd "$data" && pwd)
host=$build/bin/quarnel-host
cores=$(nproc)
work=$(mktemp -d "$data/run.XXXXXX")
trap 'rm -rf "$work"' EXIT
results=$work/results.txt
# The session's scratch goes beside the data, not to a small /tmp.
export TMPDIR=$work

# shellcheck source=bench/timed_runs.sh
. "$here/timed_runs.sh"

# dem SIZE: the DEM of that size, made when missing.
dem() {
  local n=$1 out=$data/dem_$1.tif
  if [ ! -f "$out" ]; then
    if [ "$n" -eq 4096 ]; then
      "$here/make_bench_dem.sh" "$out" 4096 >/dev/null
    else
      local small
      small=$(dem 4096)
      /usr/bin/python3 "$here/mosaic_vrt.py" "$small" $((n / 4096)) "$work/mosaic.vrt"
      gdal_translate -q -of GTiff -co TILED=YES -co COMPRESS=DEFLATE -co PREDICTOR=3 -co BIGTIFF=YES \
        -co NUM_THREADS=ALL_CPUS "$work/mosaic.vrt" "$out.partial"
      mv "$out.partial" "$out"
      rm -f "$work/mosaic.vrt"
    fi
  fi
  echo "$out"
}


# script OUT.json FORM TEMPLATE LAYER RADIUS OUTPUT: a sample script aimed at
# another layer, radius and output file.
script() { /usr/bin/python3 "$here/sample_script.py" "$@"; }

# keep RUN NAME SIZE: moves an output (and its .aux.xml) to KEEP, or drops it.
keep() {
  local run=$1 name=$2 n=$3
  if [ -n "${KEEP:-}" ]; then
    mkdir -p "$KEEP/$n"
    mv "$run/$name" "$run/$name.aux.xml" "$KEEP/$n/"
  fi
  rm -f "$run/$name" "$run/$name.aux.xml"
}

tiff=(-co TILED=YES -co COMPRESS=DEFLATE -co PREDICTOR=3 -co NUM_THREADS=ALL_CPUS -co BIGTIFF=IF_SAFER)
for n in "${sizes[@]}"; do
  d=$(dem "$n")
  stem=$(basename "$d" .tif)
  run=$work/$n
  mkdir -p "$run"
  "$host" new "$run/map.json" --raster "$d" >/dev/null
  for r in 10 25; do
    script "$run/tpi_r$r.json" frmBasicTPI "$here/../data/tpi_sample_script.json" "$stem" "$r" "$run/tpi_r$r.tif"
    timed "quarnel_tpi_r${r}_$n" "$host" run "$run/map.json" --command Quarnel.cmdTPI --script "$run/tpi_r$r.json"
    timed "gdal_translate_tpi_r${r}_$n" gdal_translate -q "${tiff[@]}" "$run/tpi_r$r.tif" "$run/translated.tif"
    rm -f "$run/translated.tif"
    keep "$run" "tpi_r$r.tif" "$n"
  done
  script "$run/slope3.json" frmSlope3 "$here/../data/slope3_sample_script.json" "$stem" 10 "$run/slope3.tif"
  timed "quarnel_slope3_r10_$n" "$host" run "$run/map.json" --command Quarnel.cmdSlope3 --script "$run/slope3.json"
  keep "$run" slope3.tif "$n"
  timed "gdal_translate_$n" gdal_translate -q "${tiff[@]}" "$d" "$run/translated.tif"
  rm -f "$run/translated.tif"
  timed "gdaldem_tpi_$n" gdaldem TPI "$d" "$run/gdaldem_tpi.tif" -q "${tiff[@]}"
  rm -rf "$run"
done

/usr/bin/python3 - "$results" "$cores" <<'PY'
import sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
t = {r[0]: float(r[1]) for r in rows}
cpus = {r[0]: float(r[2]) for r in rows}
peak = {r[0]: float(r[3]) for r in rows}
print(f"# whole processes, one run, {sys.argv[2]} processors (load: 1-minute load average as each started)")
print(f"{'':36s} {'wall':>9s} {'cpu':>9s} {'peak':>8s}")
for label, wall, cpu, mb, load in rows:
    print(f"{label:36s} {float(wall):8.2f}s {float(cpu):8.2f}s {mb:>6s}MB  load {load}")
def ratio(label, a, b, of=t):
    if a in of and b in of:
        print(f"{label:60s} {of[a] / of[b]:6.2f}")
sizes = sorted({int(k.rsplit('_', 1)[1]) for k in t})
for n in sizes:
    print(f"# {n} x {n}")
    for r in ("tpi_r10", "tpi_r25"):
        own = f"gdal_translate_{r}_{n}"
        ratio(f"quarnel {r} cpu / recompressing its output (target <= 1.3)", f"quarnel_{r}_{n}", own, cpus)
        ratio(f"quarnel {r} wall / recompressing its output", f"quarnel_{r}_{n}", own)
    for r in ("tpi_r10", "tpi_r25", "slope3_r10"):
        ratio(f"quarnel {r} / gdal_translate (TPI target <= 1.5)", f"quarnel_{r}_{n}", f"gdal_translate_{n}")
    ratio("quarnel tpi_r10 / gdaldem TPI", f"quarnel_tpi_r10_{n}", f"gdaldem_tpi_{n}")
    worst = max((peak[k], k) for k in peak if k.startswith("quarnel_") and k.endswith(f"_{n}"))
    print(f"{'largest quarnel peak (target < 1024 MB)':60s} {worst[0]:6.0f} MB ({worst[1]})")
small = sizes[0]
for n in sizes[1:]:
    for r in ("tpi_r10", "tpi_r25", "slope3_r10"):
        a, b = f"quarnel_{r}_{n}", f"quarnel_{r}_{small}"
        if a in t and b in t:
            per = (t[a] / n ** 2) / (t[b] / small ** 2)
            print(f"{f'quarnel {r} time per cell {n} / {small} (target <= 1.3)':60s} {per:6.2f}")
PY
