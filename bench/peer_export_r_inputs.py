#!/usr/bin/python3
"""Writes the inputs of the export benchmark into FOLDER.

usage: peer_export_r_inputs.py FOLDER [SIZE]

  classes.tif  Int32 categories 1..8 in patches (NoData -1 here and there), with
               a raster attribute table (Value, Count) in its .aux.xml
  elev.tif, slope.tif, wet.tif  Float32 on the template's grid, a few NoData
               cells each
"""
import os
import sys

import numpy as np
from osgeo import gdal, osr

gdal.UseExceptions()


def main(folder, size):
    os.makedirs(folder, exist_ok=True)
    rng = np.random.default_rng(2048)
    gt = (500000.0, 30.0, 0, 4100000.0, 0, -30.0)
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(26912)

    def write(name, array, dtype, nodata):
        ds = gdal.GetDriverByName("GTiff").Create(os.path.join(folder, name), size, size, 1, dtype,
                                                  ["TILED=YES", "COMPRESS=NONE"])
        ds.SetGeoTransform(gt)
        ds.SetProjection(srs.ExportToWkt())
        band = ds.GetRasterBand(1)
        band.SetNoDataValue(nodata)
        band.WriteArray(array)
        return ds

    # Patches of 64 x 64 cells, each one category, like a classified landscape.
    patches = rng.integers(1, 9, size=(size // 64 + 1, size // 64 + 1))
    classes = np.kron(patches, np.ones((64, 64), np.int32))[:size, :size].astype(np.int32)
    classes[rng.random((size, size)) < 0.001] = -1
    ds = write("classes.tif", classes, gdal.GDT_Int32, -1)
    rat = gdal.RasterAttributeTable()
    rat.CreateColumn("Value", gdal.GFT_Integer, gdal.GFU_MinMax)
    rat.CreateColumn("Count", gdal.GFT_Integer, gdal.GFU_PixelCount)
    for i, v in enumerate(range(1, 9)):
        rat.SetValueAsInt(i, 0, v)
        rat.SetValueAsInt(i, 1, int((classes == v).sum()))
    ds.GetRasterBand(1).SetDefaultRAT(rat)
    ds = None

    for name, low, span in (("elev.tif", 1200.0, 1800.0), ("slope.tif", 0.0, 60.0), ("wet.tif", -5.0, 20.0)):
        a = (low + rng.random((size, size)) * span).astype(np.float32)
        a[rng.random((size, size)) < 0.0005] = -9999
        write(name, a, gdal.GDT_Float32, -9999)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 2048)
