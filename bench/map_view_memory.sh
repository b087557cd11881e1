#!/usr/bin/env bash
# The resident memory of the desktop window (quarnel-host gui) once it has
# drawn a document of one Byte raster of 10^7 x 1 cells, and one of
# 1 x 10^7 cells (10 MB of cells each, one block of a whole row or
# strips of 8192 rows), and a square one of 20000 x 20000
# (400 MB in strips, no overviews): the map should hold about what the screen shows,
# not what a row or a block of the raster holds. Prints per raster the peak
# and the current resident size after the first drawing and after two
# redraws (the window resized). Needs a display (DISPLAY) and xdotool.
#   bench/map_view_memory.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: map_view_memory.sh BUILD_DIR}" && pwd)
host=$build/bin/quarnel-host
[ -n "${DISPLAY:-}" ] || { echo "map_view_memory: needs DISPLAY" >&2; exit 1; }
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Cells rising along the raster, so the stretch and the drawing read them all.
/usr/bin/python3 - "$work" <<'PY'
import sys
import numpy as np
from osgeo import gdal, osr
gdal.UseExceptions()
work = sys.argv[1]
n = 10_000_000
cells = (np.arange(n, dtype=np.int64) * 256 // n).astype(np.uint8)
srs = osr.SpatialReference()
srs.ImportFromEPSG(32725)
for name, (w, h) in {"wide": (n, 1), "tall": (1, n)}.items():
    ds = gdal.GetDriverByName("GTiff").Create(f"{work}/{name}.tif", w, h, 1, gdal.GDT_Byte)
    # Cells n/2 times as long across the raster as along it: each raster
    # is twice as long as it is broad and fills the view.
    cx, cy = (1, n / 2) if h == 1 else (n / 2, 1)
    ds.SetGeoTransform([500000, cx, 0, 9000000 + h * cy, 0, -cy])
    ds.SetProjection(srs.ExportToWkt())
    ds.GetRasterBand(1).WriteArray(cells.reshape(h, w))
    ds = None
# And a square one of 400 MB in strips, without overviews: shown whole, its
# every strip is read.
big = gdal.GetDriverByName("GTiff").Create(f"{work}/square.tif", 20000, 20000, 1, gdal.GDT_Byte)
big.SetGeoTransform([500000, 1, 0, 9020000, 0, -1])
big.SetProjection(srs.ExportToWkt())
row = (np.arange(20000) % 251).astype(np.uint8)
band = big.GetRasterBand(1)
for r in range(0, 20000, 1000):
    band.WriteArray(np.tile(row, (1000, 1)), 0, r)
big = None
PY

status() { awk -v k="$2" '$1 == k":" {print $2 / 1024}' "/proc/$1/status"; }
for name in wide tall square; do
  doc=$work/$name.qdoc
  "$host" new "$doc" --raster "$work/$name.tif" >/dev/null
  "$host" gui "$doc" >/dev/null 2>&1 &
  pid=$!
  window=
  for _ in $(seq 1 300); do
    window=$(xdotool search --onlyvisible --pid "$pid" --name "$name" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "map_view_memory: no window for $name" >&2; exit 1; }
  sleep 3
  printf '%s: after drawing peak %.0f MB, resident %.0f MB\n' "$name" "$(status "$pid" VmHWM)" "$(status "$pid" VmRSS)"
  # Redraws: the window resized twice, each resize draws the map again.
  xdotool windowsize "$window" 900 700
  sleep 2
  xdotool windowsize "$window" 1200 800
  sleep 2
  printf '%s: after two redraws peak %.0f MB, resident %.0f MB\n' "$name" "$(status "$pid" VmHWM)" \
    "$(status "$pid" VmRSS)"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
done
