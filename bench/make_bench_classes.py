#!/usr/bin/env python3
"""Writes the categorical GeoTIFF the raster-tool benchmarks run on: int32
classes 0 to 7 in smooth blobs with a few NoData patches, and an attribute
table ("Value", "Cover").

usage: make_bench_classes.py OUT.tif [SIZE]
"""

import sys

import numpy as np
from osgeo import gdal, osr


def main(argv):
    out = argv[1]
    size = int(argv[2]) if len(argv) > 2 else 4096
    y, x = np.mgrid[0:size, 0:size].astype(np.float64)
    s = np.sin(x * 0.013 + y * 0.004) + np.cos(y * 0.011 - x * 0.003) + 0.4 * np.sin(x * y * 1e-5)
    rng = np.random.default_rng(20)
    classes = (np.floor((s + 2.4) * 1.66).astype(np.int32) + (rng.random(s.shape) < 0.15)) % 8
    for k in range(40):
        r0, c0 = rng.integers(0, size - 40, 2)
        classes[r0:r0 + 30, c0:c0 + 25] = -9999
    ds = gdal.GetDriverByName("GTiff").Create(out, size, size, 1, gdal.GDT_Int32,
                                              ["TILED=YES", "COMPRESS=DEFLATE"])
    ds.SetGeoTransform((500000, 30, 0, 4000000, 0, -30))
    sr = osr.SpatialReference()
    sr.ImportFromEPSG(26912)
    ds.SetProjection(sr.ExportToWkt())
    band = ds.GetRasterBand(1)
    band.SetNoDataValue(-9999)
    band.WriteArray(classes)
    rat = gdal.RasterAttributeTable()
    rat.CreateColumn("Value", gdal.GFT_Integer, gdal.GFU_MinMax)
    rat.CreateColumn("Cover", gdal.GFT_String, gdal.GFU_Generic)
    for k, name in enumerate(["Forest", "Shrub", "Grass", "Water", "Rock", "Sand", "Ice", "Urban"]):
        rat.SetValueAsInt(k, 0, k)
        rat.SetValueAsString(k, 1, name)
    band.SetDefaultRAT(rat)
    ds = None
    print(out)


if __name__ == "__main__":
    main(sys.argv)
