#!/usr/bin/env bash
# Times the chi-square p-value transform of a 4096 x 4096 float32 GeoTIFF of
# squared distances in one run: quarnel-host running cmdRasteX2Transform from
# a script (the whole command: reading, p-values, writing a TIFF, statistics,
# layer), against SciPy's chi2.sf on the same array on one core, alone and
# with GDAL reading the array and writing the result; then prints the ratios.
#   bench/peer_chi_square.sh BUILD_DIR [DF]
set -euo pipefail
build=$(cd "${1:?usage: peer_chi_square.sh BUILD_DIR [DF]}" && pwd)
df=${2:-5}
processors=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 MKL_NUM_THREADS=1

/usr/bin/python3 - "$work/dist.tif" <<'PY'
import sys
import numpy as np
from osgeo import gdal, osr
n = 4096
rng = np.random.default_rng(7)
d2 = rng.chisquare(5, size=(n, n)).astype(np.float32) * np.float32(3)  # a tail out to a few hundred
d2[rng.random((n, n)) < 0.02] = -9999
ds = gdal.GetDriverByName("GTiff").Create(sys.argv[1], n, n, 1, gdal.GDT_Float32, ["TILED=YES", "COMPRESS=DEFLATE"])
ds.SetGeoTransform((500000, 30, 0, 4200000, 0, -30))
sr = osr.SpatialReference()
sr.ImportFromEPSG(26912)
ds.SetProjection(sr.ExportToWkt())
ds.GetRasterBand(1).SetNoDataValue(-9999)
ds.GetRasterBand(1).WriteArray(d2)
PY
"$build/bin/quarnel-host" new "$work/map.json" --raster "$work/dist.tif" >/dev/null
cat >"$work/script.json" <<JSON
{"actions":[
 {"form":"frmChiSquareRaster","do":"pick","control":"cbxFormat","text":"TIFF File"},
 {"form":"frmChiSquareRaster","do":"set","control":"txtDF","value":"$df"},
 {"form":"frmChiSquareRaster","do":"set","control":"txtOutput","value":"$work/pv.tif"},
 {"form":"frmChiSquareRaster","do":"press","control":"cmdOK"},
 {"form":"frmReportDialog","do":"press","control":"cmdOK"}]}
JSON

echo "# 4096 x 4096 float32, df $df ($processors processors; SciPy on one core)"
s=$(date +%s.%N)
"$build/bin/quarnel-host" run "$work/map.json" --command Quarnel.cmdRasteX2Transform --script "$work/script.json" \
  >"$work/report.txt"
e=$(date +%s.%N)
quarnel=$(echo "$e - $s" | bc)

/usr/bin/python3 - "$work/dist.tif" "$work/scipy.tif" "$df" "$quarnel" <<'PY'
import sys, time
import numpy as np
from osgeo import gdal
from scipy.stats import chi2
src, dst, df, quarnel = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
t0 = time.perf_counter()
ds = gdal.Open(src)
x = ds.GetRasterBand(1).ReadAsArray().astype(np.float64)
t1 = time.perf_counter()
valid = x >= 0
p = np.where(valid, chi2.sf(np.where(valid, x, 0), df), -9999).astype(np.float32)
t2 = time.perf_counter()
out = gdal.GetDriverByName("GTiff").Create(dst, ds.RasterXSize, ds.RasterYSize, 1, gdal.GDT_Float32,
                                           ["TILED=YES", "COMPRESS=DEFLATE", "PREDICTOR=3"])
out.SetGeoTransform(ds.GetGeoTransform())
out.SetProjection(ds.GetProjection())
out.GetRasterBand(1).SetNoDataValue(-9999)
out.GetRasterBand(1).WriteArray(p)
out = None
t3 = time.perf_counter()
sf = t2 - t1
whole = t3 - t0
print(f"quarnel-host, whole command        {quarnel:8.3f} s")
print(f"SciPy chi2.sf on the array         {sf:8.3f} s")
print(f"SciPy with GDAL read and write     {whole:8.3f} s")
print(f"ratio chi2.sf / quarnel-host       {sf / quarnel:8.2f}x  (above 1: quarnel faster)")
print(f"ratio SciPy+GDAL / quarnel-host    {whole / quarnel:8.2f}x")
PY
