"""Rasters whose cells reach the extremes of their types, written with GDAL's API.

    /usr/bin/python3 extremes_fixture.py OUT

tmpl.tif  Byte template, 8 x 6 cells of 30 m: category 1 in columns 0-3,
          2 in columns 4-7, with a Value/Name table
u8.tif, i16.tif, u16.tif, i32.tif, u32.tif, f32.tif, f64.tif
          one band of that type on the template's grid, no NoData value
          declared: 7 everywhere but one cell, at row k, column k for the
          k-th raster, which holds the type's extreme (255, -32768, 65535,
          -2147483648, 4294967295, the lowest float, the lowest double)
extremes.csv  per raster: name, row, column, the extreme (17 digits)
"""
import sys

import numpy as np
from osgeo import gdal, osr

gdal.UseExceptions()
out = sys.argv[1]
W, H = 8, 6
srs = osr.SpatialReference()
srs.ImportFromEPSG(32611)


def create(name, dtype, arr):
    ds = gdal.GetDriverByName("GTiff").Create(f"{out}/{name}.tif", W, H, 1, dtype)
    ds.SetGeoTransform((500000, 30, 0, 4000000, 0, -30))
    ds.SetProjection(srs.ExportToWkt())
    ds.GetRasterBand(1).WriteArray(arr)
    return ds


template = np.ones((H, W), np.uint8)
template[:, 4:] = 2
ds = create("tmpl", gdal.GDT_Byte, template)
table = gdal.RasterAttributeTable()
table.CreateColumn("Value", gdal.GFT_Integer, gdal.GFU_MinMax)
table.CreateColumn("Name", gdal.GFT_String, gdal.GFU_Name)
table.SetRowCount(2)
for r, (v, n) in enumerate(((1, "a"), (2, "b"))):
    table.SetValueAsInt(r, 0, v)
    table.SetValueAsString(r, 1, n)
ds.GetRasterBand(1).SetDefaultRAT(table)
ds = None
kinds = (("u8", gdal.GDT_Byte, np.uint8, 255), ("i16", gdal.GDT_Int16, np.int16, -32768),
         ("u16", gdal.GDT_UInt16, np.uint16, 65535), ("i32", gdal.GDT_Int32, np.int32, np.iinfo(np.int32).min),
         ("u32", gdal.GDT_UInt32, np.uint32, np.iinfo(np.uint32).max),
         ("f32", gdal.GDT_Float32, np.float32, -np.finfo(np.float32).max),
         ("f64", gdal.GDT_Float64, np.float64, -np.finfo(np.float64).max))
with open(f"{out}/extremes.csv", "w") as f:
    for k, (name, gdal_type, dtype, extreme) in enumerate(kinds):
        cells = np.full((H, W), 7, dtype)
        cells[k % H, k] = extreme
        create(name, gdal_type, cells)
        f.write(f"{name},{k % H},{k},{float(extreme):.17g}\n")
