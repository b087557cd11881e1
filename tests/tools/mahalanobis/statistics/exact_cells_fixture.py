"""Variables in two references and points for the statistics wizard's exact
cell values, written with GDAL and OGR:

  dem.tif      Float32 in NAD83 / UTM zone 12N (the first variable: the
               common reference), 60 x 50 cells of 30 m
  codes.tif    Int32 codes 1 to 9 in WGS 84 geographic, cells of 0.0004
               degrees over the same ground
  points.shp   120 points in UTM 12N inside both rasters
  means.csv    the number of points and the mean of each variable over the
               cells that hold the points: the dem's cell holding each point,
               the codes' cell holding the point taken into WGS 84

usage: exact_cells_fixture.py FOLDER
"""
import math
import os
import sys

import numpy as np
from osgeo import gdal, ogr, osr

gdal.UseExceptions()
folder = sys.argv[1]

utm = osr.SpatialReference()
utm.ImportFromEPSG(26912)
wgs = osr.SpatialReference()
wgs.ImportFromEPSG(4326)
for s in (utm, wgs):
    s.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
to_wgs = osr.CoordinateTransformation(utm, wgs)

dem_gt = (500000.0, 30.0, 0.0, 4000000.0, 0.0, -30.0)
rows, cols = 50, 60
r, c = np.mgrid[0:rows, 0:cols]
dem = (1500 + 3.7 * c - 2.1 * r + 40 * np.sin(c * 0.2) * np.cos(r * 0.15)).astype(np.float32)
ds = gdal.GetDriverByName("GTiff").Create(os.path.join(folder, "dem.tif"), cols, rows, 1, gdal.GDT_Float32)
ds.SetGeoTransform(dem_gt)
ds.SetSpatialRef(utm)
ds.GetRasterBand(1).SetNoDataValue(-9999)
ds.GetRasterBand(1).WriteArray(dem)
ds = None

# The codes' grid covers the dem's ground with a margin.
corners = [to_wgs.TransformPoint(x, y) for x in (dem_gt[0], dem_gt[0] + cols * 30)
           for y in (dem_gt[3], dem_gt[3] - rows * 30)]
lon0 = min(p[0] for p in corners) - 0.002
lat1 = max(p[1] for p in corners) + 0.002
step = 0.0004
ccols = int(math.ceil((max(p[0] for p in corners) + 0.002 - lon0) / step))
crows = int(math.ceil((lat1 - min(p[1] for p in corners) + 0.002) / step))
codes_gt = (lon0, step, 0.0, lat1, 0.0, -step)
rng = np.random.default_rng(11)
codes = rng.integers(1, 10, size=(crows, ccols)).astype(np.int32)
ds = gdal.GetDriverByName("GTiff").Create(os.path.join(folder, "codes.tif"), ccols, crows, 1, gdal.GDT_Int32)
ds.SetGeoTransform(codes_gt)
ds.SetSpatialRef(wgs)
ds.GetRasterBand(1).SetNoDataValue(-9999)
ds.GetRasterBand(1).WriteArray(codes)
ds = None

driver = ogr.GetDriverByName("ESRI Shapefile")
src = driver.CreateDataSource(os.path.join(folder, "points.shp"))
layer = src.CreateLayer("points", utm, ogr.wkbPoint)
layer.CreateField(ogr.FieldDefn("PID", ogr.OFTInteger))
dem_values, code_values = [], []
for k in range(120):
    x = dem_gt[0] + 45 + rng.random() * (cols * 30 - 90)
    y = dem_gt[3] - 45 - rng.random() * (rows * 30 - 90)
    f = ogr.Feature(layer.GetLayerDefn())
    f.SetField("PID", k + 1)
    f.SetGeometry(ogr.CreateGeometryFromWkt("POINT (%.17g %.17g)" % (x, y)))
    layer.CreateFeature(f)
    dem_values.append(float(dem[int((dem_gt[3] - y) // 30), int((x - dem_gt[0]) // 30)]))
    lon, lat, _ = to_wgs.TransformPoint(x, y)
    code_values.append(int(codes[int(math.floor((lat1 - lat) / step)), int(math.floor((lon - lon0) / step))]))
src = None

with open(os.path.join(folder, "means.csv"), "w") as out:
    out.write("%d\n%.17g\n%.17g\n%d\n" % (len(dem_values), np.mean(dem_values), np.mean(code_values),
                                         sum(code_values)))
