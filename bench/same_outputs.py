#!/usr/bin/python3
"""Byte-compares the rasters two runs wrote: every cell (block by block, as
stored) and each .aux.xml sidecar (statistics, histogram, value table).

    same_outputs.py DIR_A DIR_B

Compares every .tif under DIR_A with the file of the same relative path
under DIR_B; prints one line per file and exits 1 when any differs.
"""
import os
import sys

from osgeo import gdal


def same_cells(a, b):
    da, db = gdal.Open(a), gdal.Open(b)
    if (da.RasterXSize, da.RasterYSize, da.RasterCount) != (db.RasterXSize, db.RasterYSize, db.RasterCount):
        return "size"
    for k in range(1, da.RasterCount + 1):
        ba, bb = da.GetRasterBand(k), db.GetRasterBand(k)
        if ba.DataType != bb.DataType or ba.GetNoDataValue() != bb.GetNoDataValue():
            return "type or NoData"
        step = 256
        for y in range(0, da.RasterYSize, step):
            h = min(step, da.RasterYSize - y)
            if ba.ReadRaster(0, y, da.RasterXSize, h) != bb.ReadRaster(0, y, da.RasterXSize, h):
                return f"cells in rows {y}..{y + h - 1}"
            ba.FlushCache()
            bb.FlushCache()
    return None


def main():
    gdal.UseExceptions()
    gdal.SetCacheMax(256 << 20)
    left, right = sys.argv[1], sys.argv[2]
    differ = 0
    for folder, _, files in sorted(os.walk(left)):
        for name in sorted(files):
            if not name.endswith(".tif"):
                continue
            a = os.path.join(folder, name)
            b = os.path.join(right, os.path.relpath(a, left))
            what = same_cells(a, b) if os.path.exists(b) else "missing"
            if what is None:
                with open(a + ".aux.xml", "rb") as fa, open(b + ".aux.xml", "rb") as fb:
                    what = None if fa.read() == fb.read() else ".aux.xml"
            print(f"{os.path.relpath(a, left)}: {'same cells and .aux.xml' if what is None else 'DIFFERS: ' + what}")
            differ += what is not None
    sys.exit(1 if differ else 0)


if __name__ == "__main__":
    main()
