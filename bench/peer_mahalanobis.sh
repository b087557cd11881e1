#!/usr/bin/env bash
# Times the Mahalanobis raster command on 10 Float32 variables of 2048 x 2048
# with NoData patches, in one run: quarnel-host running cmdMahalanobis from a
# script (existing mean and covariance tables, the surface saved as a GRID:
# the whole command with its map algebra, statistics, layer and report),
# against the fused per-cell C++ loop of MahalanobisRasterBench over the same
# files (the same number of threads, the same GRID writer), NumPy on one core
# and GRASS r.mapcalc of the same expression (imports untimed). Checks that
# every surface agrees with the command's (1e-5 relative to max(1, D2), equal
# NoData) and prints times, ratios and the command's peak memory; the CPU
# (user + system) of the command and of one run of the fused loop (its
# process's CPU, less that of the process doing nothing, per run) beside.
#   bench/peer_mahalanobis.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: peer_mahalanobis.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 MKL_NUM_THREADS=1
n=10

# The variables (as the benchmark writes them, with a spatial reference the
# command's checks need) and the tables: means 100 + k, covariance 2 on the
# diagonal and 0.5 / (1 + |i - j|) off it.
/usr/bin/python3 - "$work" "$n" <<'PY'
import os, sys
import numpy as np
from osgeo import gdal, ogr, osr
work, n, size = sys.argv[1], int(sys.argv[2]), 2048
sr = osr.SpatialReference()
sr.ImportFromEPSG(26912)
rng = np.random.default_rng(5)
x = np.arange(size)
for v in range(n):
    a = np.tile((100.0 + v + 10.0 * np.sin((x + 7 * v) * 0.01)).astype(np.float32), (size, 1))
    a += rng.standard_normal((size, size)).astype(np.float32)
    p0 = 100 + 150 * v
    a[p0:p0 + 64, p0:p0 + 64] = -9999
    ds = gdal.GetDriverByName("GTiff").Create(f"{work}/var{v}.tif", size, size, 1, gdal.GDT_Float32, ["TILED=YES"])
    ds.SetGeoTransform((400000, 30, 0, 3900000, 0, -30))
    ds.SetProjection(sr.ExportToWkt())
    ds.GetRasterBand(1).SetNoDataValue(-9999)
    ds.GetRasterBand(1).WriteArray(a)
    ds = None
tables = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(work)
def table(name, fields, rows):
    layer = tables.CreateLayer(name, None, ogr.wkbNone)
    for f in fields:
        d = ogr.FieldDefn(f, ogr.OFTReal); d.SetWidth(24); d.SetPrecision(15); layer.CreateField(d)
    for row in rows:
        feature = ogr.Feature(layer.GetLayerDefn())
        for f, value in zip(fields, row):
            feature.SetField(f, float(value))
        layer.CreateFeature(feature)
table("means", ["MEANS"], [[100.0 + v] for v in range(n)])
table("cov", [f"var{v}" for v in range(n)],
      [[2.0 if i == j else 0.5 / (1 + abs(i - j)) for j in range(n)] for i in range(n)])
tables = None
PY

args=()
for v in $(seq 0 $((n - 1))); do args+=(--raster "$work/var$v.tif"); done
"$build/bin/quarnel-host" new "$work/map.json" "${args[@]}" --table "$work/means.dbf" --table "$work/cov.dbf" >/dev/null
mkdir -p "$work/tool"
{
  echo '{"actions":['
  echo ' {"form":"frmCovSource","do":"option","control":"optExisting"},'
  echo ' {"form":"frmCovSource","do":"pick","control":"lbxMean","index":0},'
  echo ' {"form":"frmCovSource","do":"pick","control":"lbxCov","index":0},'
  echo ' {"form":"frmCovSource","do":"press","control":"cmdOK"},'
  for v in $(seq 0 $((n - 1))); do
    echo " {\"form\":\"frmGridLayers\",\"do\":\"select\",\"control\":\"lbxSingleBandLayers\",\"index\":$v},"
  done
  echo ' {"form":"frmGridLayers","do":"press","control":"cmdAdd"},'
  echo " {\"form\":\"frmGridLayers\",\"do\":\"set\",\"control\":\"txtOutput\",\"value\":\"$work/tool/dist\"},"
  echo ' {"form":"frmGridLayers","do":"press","control":"cmdOK"},'
  echo ' {"form":"frmReportDialog","do":"press","control":"cmdOK"}]}'
} >"$work/script.json"

echo "# $n Float32 variables of 2048 x 2048, $(getconf _NPROCESSORS_ONLN) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
/usr/bin/time -f "%e %M %U %S" -o "$work/time.txt" \
  "$build/bin/quarnel-host" run "$work/map.json" --command Quarnel.cmdMahalanobis --script "$work/script.json" \
  >"$work/report.txt"
grep -q "Mahalanobis Raster Complete" "$work/report.txt" || { cat "$work/report.txt"; exit 1; }
read -r command_s command_kb command_user command_system <"$work/time.txt"

QUARNEL_MAHAL_BENCH_DIR="$work" /usr/bin/time -f "%U %S" -o "$work/fused_time.txt" \
  "$build/bin/MahalanobisRasterBench" --benchmark_filter=BM_FusedLoopToGrid --benchmark_format=json \
  >"$work/fused.json" 2>/dev/null
QUARNEL_MAHAL_BENCH_DIR="$work" /usr/bin/time -f "%U %S" -o "$work/idle_time.txt" \
  "$build/bin/MahalanobisRasterBench" --benchmark_filter=NONE >/dev/null 2>&1
fused_cpu=$(/usr/bin/python3 -c "import json,sys
b=json.load(open(sys.argv[1]))['benchmarks'][0]
run=sum(map(float,open(sys.argv[2]).read().split())); idle=sum(map(float,open(sys.argv[3]).read().split()))
print((run-idle)/b['iterations'])" "$work/fused.json" "$work/fused_time.txt" "$work/idle_time.txt")
fused_s=$(/usr/bin/python3 -c "import json,sys; b=json.load(open(sys.argv[1]))['benchmarks'][0]; print(b['real_time']/1000)" "$work/fused.json")
workers=$(/usr/bin/python3 -c "import json,sys; print(int(json.load(open(sys.argv[1]))['benchmarks'][0]['workers']))" "$work/fused.json")
echo "# the engine and the fused loop use $workers worker threads"

# GRASS: the variables imported (untimed), then r.mapcalc of the expression.
/usr/bin/python3 - "$n" >"$work/expression.txt" <<'PY'
import sys
import numpy as np
n = int(sys.argv[1])
c = np.array([[2.0 if i == j else 0.5 / (1 + abs(i - j)) for j in range(n)] for i in range(n)])
inv = np.linalg.inv(c)
d = [f"(var{v} - {100.0 + v!r})" for v in range(n)]
print("dist = " + " + ".join(f"{d[i]} * {inv[i, j]!r} * {d[j]}" for i in range(n) for j in range(n)))
PY
cat >"$work/grass.sh" <<SH
set -e
for v in \$(seq 0 $((n - 1))); do r.in.gdal --quiet input="$work/var\$v.tif" output=var\$v; done
g.region raster=var0
s=\$(date +%s.%N)
r.mapcalc --quiet file="$work/expression.txt"
e=\$(date +%s.%N)
echo "\$e - \$s" | bc >"$work/grass_time.txt"
r.out.gdal -f --quiet input=dist output="$work/grass.tif" type=Float32 format=GTiff
SH
grass --tmp-location EPSG:26912 --exec bash "$work/grass.sh" >"$work/grass.log" 2>&1 || { cat "$work/grass.log"; exit 1; }
grass_s=$(cat "$work/grass_time.txt")

/usr/bin/python3 - "$work" "$n" "$command_s" "$command_kb" "$fused_s" "$grass_s" \
  "$(echo "$command_user + $command_system" | bc)" "$fused_cpu" <<'PY'
import sys, time
import numpy as np
from osgeo import gdal
work, n = sys.argv[1], int(sys.argv[2])
command, peak_kb, fused, grass = float(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6])
command_cpu, fused_cpu = float(sys.argv[7]), float(sys.argv[8])
def read(path):
    ds = gdal.Open(path)
    b = ds.GetRasterBand(1)
    return b.ReadAsArray().astype(np.float64), b.GetMaskBand().ReadAsArray() != 0
x = []
valid = None
for v in range(n):
    a, ok = read(f"{work}/var{v}.tif")
    x.append(a)
    valid = ok if valid is None else valid & ok
c = np.array([[2.0 if i == j else 0.5 / (1 + abs(i - j)) for j in range(n)] for i in range(n)])
t0 = time.perf_counter()
inv = np.linalg.inv(c)
d = np.stack(x) - (100.0 + np.arange(n))[:, None, None]
numpy_d2 = np.einsum("i...,ij,j...->...", d, inv, d)
numpy_s = time.perf_counter() - t0
tool, tool_ok = read(f"{work}/tool/dist")
worst = 0.0
for name, (other, ok) in {"fused loop": read(f"{work}/fused/dist"), "NumPy": (numpy_d2, valid),
                          "GRASS r.mapcalc": read(f"{work}/grass.tif")}.items():
    masks = int((ok != tool_ok).sum())
    both = ok & tool_ok
    rel = float(np.max(np.abs(tool[both] - other[both]) / np.maximum(1.0, np.abs(other[both]))))
    print(f"agreement with {name:16s} max rel diff {rel:.2e}, NoData cells differing {masks}")
    worst = max(worst, rel if masks == 0 else np.inf)
print(f"quarnel-host, whole command   {command:8.2f} s  (peak {peak_kb / 1024:.0f} MB)")
print(f"fused C++ loop to GRID        {fused:8.2f} s")
print(f"NumPy einsum, one core        {numpy_s:8.2f} s")
print(f"GRASS r.mapcalc               {grass:8.2f} s")
print(f"ratio command / fused loop    {command / fused:8.2f}x  (target <= 1.5)")
print(f"CPU: command {command_cpu:.2f} s, fused loop {fused_cpu:.2f} s, ratio {command_cpu / fused_cpu:.2f}x")
print(f"ratio command / NumPy         {command / numpy_s:8.2f}x")
print(f"ratio command / r.mapcalc     {command / grass:8.2f}x")
sys.exit(0 if worst <= 1e-5 else 1)
PY
