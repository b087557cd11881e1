"""Polygon variables on a raster grid, written with GDAL's and OGR's API.

    /usr/bin/python3 polygon_fixture.py OUT

v1.tif      Float32, 111 x 111 cells of 30 m from (500000, 4000000), EPSG:32611
land.tif    Byte categories 1 (west) and 2 (east), with a "Value"/"Name" table
soils.shp   three polygons with a Real field "Depth" whose edges cross cells
            anywhere but on cell edges; the middle one has a hole
References (NumPy, each cell taking the polygon holding its centre):
  depth.csv     per cell, row by row: the Depth there or NA
  stats_k.csv   for category k: count, mean v1, mean Depth, 4 covariances
  d2_k.csv      per cell: squared distance from category k's statistics or NA
"""
import sys

import numpy as np
from osgeo import gdal, ogr, osr

gdal.UseExceptions()
ogr.UseExceptions()
out = sys.argv[1]
N, CS, X0, Y0 = 111, 30.0, 500000.0, 4000000.0
srs = osr.SpatialReference()
srs.ImportFromEPSG(32611)
yy, xx = np.mgrid[0:N, 0:N]
v1 = (50 + 0.7 * xx - 0.3 * yy + 4 * np.sin(xx / 6.0) * np.cos(yy / 9.0)).astype(np.float32)
land = np.where(xx < 55, 1, 2).astype(np.uint8)


def raster(path, dtype, arr):
    ds = gdal.GetDriverByName("GTiff").Create(path, N, N, 1, dtype)
    ds.SetGeoTransform((X0, CS, 0, Y0, 0, -CS))
    ds.SetProjection(srs.ExportToWkt())
    ds.GetRasterBand(1).WriteArray(arr)
    return ds


raster(f"{out}/v1.tif", gdal.GDT_Float32, v1)
ds = raster(f"{out}/land.tif", gdal.GDT_Byte, land)
t = gdal.RasterAttributeTable()
t.CreateColumn("Value", gdal.GFT_Integer, gdal.GFU_MinMax)
t.CreateColumn("Name", gdal.GFT_String, gdal.GFU_Name)
t.SetRowCount(2)
for r, (v, n) in enumerate(((1, "West"), (2, "East"))):
    t.SetValueAsInt(r, 0, v)
    t.SetValueAsString(r, 1, n)
ds.GetRasterBand(1).SetDefaultRAT(t)
ds = None

# Edges at odd fractions of a cell, so that no polygon's extent starts on
# the raster's cell lines.
def ring(points):
    return "(" + ",".join(f"{X0 + x * CS} {Y0 - y * CS}" for x, y in points + [points[0]]) + ")"


polygons = [
    (12.5, f"POLYGON ({ring([(3.37, 2.81), (40.61, 2.81), (40.61, 107.29), (3.37, 107.29)])})"),
    (30.25, f"POLYGON ({ring([(40.61, 2.81), (77.83, 9.43), (71.17, 101.77), (40.61, 107.29)])},"
            f"{ring([(50.29, 30.71), (62.71, 30.71), (62.71, 60.33), (50.29, 60.33)])})"),
    (7.75, f"POLYGON ({ring([(77.83, 9.43), (108.13, 20.57), (104.39, 95.11), (71.17, 101.77)])})"),
]
driver = ogr.GetDriverByName("ESRI Shapefile")
source = driver.CreateDataSource(f"{out}/soils.shp")
layer = source.CreateLayer("soils", srs, ogr.wkbPolygon)
layer.CreateField(ogr.FieldDefn("Depth", ogr.OFTReal))
geometries = []
for depth, wkt in polygons:
    f = ogr.Feature(layer.GetLayerDefn())
    f.SetField("Depth", depth)
    g = ogr.CreateGeometryFromWkt(wkt)
    f.SetGeometry(g)
    layer.CreateFeature(f)
    geometries.append((depth, g))
source = None

depth = np.full((N, N), np.nan)
for r in range(N):
    for c in range(N):
        p = ogr.CreateGeometryFromWkt(f"POINT ({X0 + (c + 0.5) * CS} {Y0 - (r + 0.5) * CS})")
        for value, g in geometries:
            if g.Contains(p):
                depth[r, c] = value
np.savetxt(f"{out}/depth.csv", depth.ravel(), fmt="%.10g")

for k in (1, 2):
    m = (land == k) & ~np.isnan(depth)
    x = np.stack([v1[m].astype(float), depth[m]], 1)
    mean = x.mean(0)
    cov = np.cov(x, rowvar=False)
    with open(f"{out}/stats_{k}.csv", "w") as f:
        f.write(",".join(f"{v:.15g}" for v in [len(x), *mean, *cov.ravel()]) + "\n")
    inv = np.linalg.inv(cov)
    d = np.stack([v1.astype(float).ravel(), depth.ravel()], 1) - mean
    d2 = np.einsum("ij,jk,ik->i", d, inv, d)
    np.savetxt(f"{out}/d2_{k}.csv", d2, fmt="%.15g")
