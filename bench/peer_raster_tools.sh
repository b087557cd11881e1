#!/usr/bin/env bash
# Times the whole density and Shannon commands of quarnel-host (GeoTIFF in and
# out, the dialog answered by a script, a fresh map document per run) on a
# generated (by default 4096 x 4096) categorical raster of 8 classes, against GRASS in one
# run: density against r.mapcalc (the 0/1 indicator of the category) plus
# r.neighbors -c method=average, Shannon against r.neighbors -c
# method=diversity (a count of distinct values, GRASS's nearest kin). Radii 10
# and 25 cells (window sizes 21 and 51); GRASS diversity at 10 only. The GRASS
# import is not timed; r.neighbors runs with nprocs=GRASS_NPROCS threads
# (default 1: quarnel-host scans on one), r.mapcalc with one. Prints the load
# average before and after (the machine may be shared), each wall-clock and
# CPU (user + system) time, the ratios of both with their targets (on a loaded
# machine the CPU ratios are the steadier), and how far the densities lie from
# GRASS's averages.
#   bench/peer_raster_tools.sh BUILD_DIR [CLASSES.tif]
# BENCH_SIZE (default 4096) is the side of a raster the script generates.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: peer_raster_tools.sh BUILD_DIR [CLASSES.tif]}" && pwd)
size=${BENCH_SIZE:-4096}
classes=${2:-$build/bench/classes_$size.tif}
nprocs=${GRASS_NPROCS:-1}
mkdir -p "$(dirname "$classes")"
[ -f "$classes" ] || /usr/bin/python3 "$here/make_bench_classes.py" "$classes" "$size" >/dev/null
classes=$(cd "$(dirname "$classes")" && pwd)/$(basename "$classes")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
host="$build/bin/quarnel-host"

echo "# input: $classes; $(nproc) processors; GRASS r.neighbors nprocs=$nprocs"
echo "# load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$host" new "$work/pristine.json" --raster "$classes" >/dev/null
layer=$(basename "$classes" .tif)

# timed NAME COMMAND...: appends "NAME wall cpu" to times.txt.
timed() {
  local name=$1
  shift
  /usr/bin/time -f "%e %U %S" -o "$work/time.txt" "$@" >/dev/null
  echo "$name $(awk '{ printf "%.3f %.3f", $1, $2 + $3 }' "$work/time.txt")" >>"$work/times.txt"
}

run_quarnel() {  # name command actions...
  local name=$1 command=$2
  shift 2
  printf '{"clock":"fake","actions":[%s,{"form":"frmReportDialog","do":"press","control":"cmdOK"}]}' "$*" \
    >"$work/$name.json"
  cp "$work/pristine.json" "$work/$name.map.json"
  timed "quarnel_$name" "$host" run "$work/$name.map.json" --command "Quarnel.$command" --script "$work/$name.json"
}

for r in 10 25; do
  f='"form":"frmDensityRaster"'
  run_quarnel "density_r$r" cmdDensity \
    "{$f,\"do\":\"pick\",\"control\":\"lbxLayers\",\"index\":0}," \
    "{$f,\"do\":\"pick\",\"control\":\"lbxFields\",\"text\":\"Cover\"}," \
    "{$f,\"do\":\"pick\",\"control\":\"cbxValue\",\"text\":\"Water\"}," \
    "{$f,\"do\":\"set\",\"control\":\"txtCells\",\"value\":\"$r\"}," \
    "{$f,\"do\":\"pick\",\"control\":\"cbxFormat\",\"text\":\"TIFF File\"}," \
    "{$f,\"do\":\"set\",\"control\":\"txtOutput\",\"value\":\"$work/density_r$r.tif\"}," \
    "{$f,\"do\":\"press\",\"control\":\"cmdOK\"}"
  f='"form":"frmLayerID"'
  run_quarnel "shannon_r$r" cmdShannon \
    "{$f,\"do\":\"pick\",\"control\":\"lbxLayers\",\"text\":\"$layer\"}," \
    "{$f,\"do\":\"set\",\"control\":\"txtCells\",\"value\":\"$r\"}," \
    "{$f,\"do\":\"check\",\"control\":\"chkNull\",\"value\":false}," \
    "{$f,\"do\":\"pick\",\"control\":\"cbxFormat\",\"text\":\"TIFF File\"}," \
    "{$f,\"do\":\"set\",\"control\":\"txtOutput\",\"value\":\"$work/shannon_r$r.tif\"}," \
    "{$f,\"do\":\"press\",\"control\":\"cmdOK\"}"
done

# "Water" is class 3 of the attribute table; NoData cells count as other
# classes, as in the density command without the strict option.
cat >"$work/grass.sh" <<GRASS
set -e
r.in.gdal -o input="$classes" output=classes --quiet
g.region raster=classes
t() {
  name=\$1
  shift
  /usr/bin/time -f "%e %U %S" -o "$work/grass_time.txt" "\$@" --quiet --overwrite
  echo "\$name \$(awk '{ printf "%.3f %.3f", \$1, \$2 + \$3 }' "$work/grass_time.txt")"
}
for spec in "21 r10" "51 r25"; do
  set -- \$spec
  t grass_mapcalc_\$2 r.mapcalc expression="water = if(isnull(classes), 0, classes == 3)"
  t grass_average_\$2 r.neighbors input=water output=density_\$2 method=average size=\$1 -c nprocs=$nprocs
  r.out.gdal input=density_\$2 output="$work/grass_density_\$2.tif" type=Float64 --quiet >/dev/null
done
t grass_diversity_r10 r.neighbors input=classes output=diversity_r10 method=diversity size=21 -c nprocs=$nprocs
GRASS
grass --tmp-location EPSG:26912 --exec bash "$work/grass.sh" 2>/dev/null | grep '^grass_' >>"$work/times.txt"
echo "# load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

/usr/bin/python3 - "$work" <<'PY'
import sys
import numpy as np
from osgeo import gdal
work = sys.argv[1]
t = {}
for line in open(f"{work}/times.txt"):
    if line.strip():
        name, wall, cpu = line.split()
        t[name] = (float(wall), float(cpu))
print(f"{'':24s} {'wall':>8s}   {'cpu':>8s}")
for k in sorted(t):
    print(f"{k:24s} {t[k][0]:8.2f} s {t[k][1]:8.2f} s")
def show(label, num, den, target):
    print(f"{label:40s} wall {num[0] / den[0]:6.2f}   cpu {num[1] / den[1]:6.2f}   (target {target})")
def plus(a, b):
    return (a[0] + b[0], a[1] + b[1])
print("# speed-ups (GRASS time / Quarnel time) and radius scaling (Quarnel r25 / r10)")
for r in ("r10", "r25"):
    target = ">= 5" if r == "r10" else "none"
    ours = t[f"quarnel_density_{r}"]
    show(f"density {r}: GRASS mapcalc + average", plus(t[f"grass_mapcalc_{r}"], t[f"grass_average_{r}"]), ours, target)
    show(f"density {r}: GRASS average alone", t[f"grass_average_{r}"], ours, target)
show("Shannon r10: GRASS diversity", t["grass_diversity_r10"], t["quarnel_shannon_r10"], ">= 10")
show("density r25 / r10", t["quarnel_density_r25"], t["quarnel_density_r10"], "<= 3")
show("Shannon r25 / r10", t["quarnel_shannon_r25"], t["quarnel_shannon_r10"], "<= 3")
print("# the densities against GRASS's averages (ours are rounded to 5 decimals)")
for r in ("r10", "r25"):
    ours = gdal.Open(f"{work}/density_{r}.tif").ReadAsArray().astype(np.float64)
    grass = gdal.Open(f"{work}/grass_density_{r}.tif").ReadAsArray()
    print(f"density {r}: max |Quarnel - GRASS| = {np.abs(ours - grass).max():.2e}")
PY
