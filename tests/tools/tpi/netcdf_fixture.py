"""A netCDF file of two variables and the same cells as a GeoTIFF, written
with GDAL's API:

  clim.nc   variables elev and slope (Float32, 30 x 20 cells of 30 m in
            NAD83 / UTM zone 12N, CF x and y coordinates), no bands of its own
  elev.tif  the cells of elev on the same grid

usage: netcdf_fixture.py FOLDER
"""
import os
import sys

import numpy as np
from osgeo import gdal, osr

gdal.UseExceptions()
folder = sys.argv[1]
srs = osr.SpatialReference()
srs.ImportFromEPSG(26912)
rows, cols = 20, 30
r, c = np.mgrid[0:rows, 0:cols]
cells = {"elev": (1000 + 2.5 * c - 1.5 * r + 12 * np.sin(c * 0.7) * np.cos(r * 0.5)).astype(np.float32),
         "slope": (5 + 0.3 * c + 0.1 * r).astype(np.float32)}

tif = gdal.GetDriverByName("GTiff").Create(os.path.join(folder, "elev.tif"), cols, rows, 1, gdal.GDT_Float32)
tif.SetGeoTransform((500000, 30, 0, 4000000, 0, -30))
tif.SetSpatialRef(srs)
tif.GetRasterBand(1).WriteArray(cells["elev"])
tif = None

nc = gdal.GetDriverByName("netCDF").CreateMultiDimensional(os.path.join(folder, "clim.nc"))
root = nc.GetRootGroup()
dy = root.CreateDimension("y", "HORIZONTAL_Y", None, rows)
dx = root.CreateDimension("x", "HORIZONTAL_X", None, cols)
f64 = gdal.ExtendedDataType.Create(gdal.GDT_Float64)
for dim, name, values in ((dy, "y", 4000000 - 15 - 30 * np.arange(float(rows))),
                          (dx, "x", 500015 + 30 * np.arange(float(cols)))):
    axis = root.CreateMDArray(name, [dim], f64)
    axis.Write(values)
    axis.CreateAttribute("standard_name", [], gdal.ExtendedDataType.CreateString()).Write(
        "projection_%s_coordinate" % name)
for name, values in cells.items():
    variable = root.CreateMDArray(name, [dy, dx], gdal.ExtendedDataType.Create(gdal.GDT_Float32))
    variable.SetSpatialRef(srs)
    variable.Write(values)
nc = None
