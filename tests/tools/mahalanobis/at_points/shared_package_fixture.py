"""A GeoPackage that a run and another program share: the point layer "pts"
(3,000 points over thematic_fixture.py's dem.tif, field PID) and a table
"notes" (field note, one row) that only the other program writes, both by OGR.

usage: shared_package_fixture.py FOLDER OUT   (FOLDER holds dem.tif)
"""
import random
import sys

from osgeo import gdal, ogr

gdal.UseExceptions()
dem = gdal.Open(f"{sys.argv[1]}/dem.tif")
x0, dx, _, y0, _, dy = dem.GetGeoTransform()
width, height = dem.RasterXSize * dx, dem.RasterYSize * -dy
package = ogr.GetDriverByName("GPKG").CreateDataSource(f"{sys.argv[2]}/shared.gpkg")
points = package.CreateLayer("pts", dem.GetSpatialRef(), ogr.wkbPoint)
points.CreateField(ogr.FieldDefn("PID", ogr.OFTInteger))
random.seed(7)
points.StartTransaction()
for pid in range(1, 3001):
    feature = ogr.Feature(points.GetLayerDefn())
    feature.SetField("PID", pid)
    feature.SetGeometry(ogr.CreateGeometryFromWkt(
        f"POINT ({x0 + random.uniform(0.02, 0.98) * width} {y0 - random.uniform(0.02, 0.98) * height})"))
    points.CreateFeature(feature)
points.CommitTransaction()
notes = package.CreateLayer("notes", None, ogr.wkbNone)
notes.CreateField(ogr.FieldDefn("note", ogr.OFTString))
feature = ogr.Feature(notes.GetLayerDefn())
feature.SetField("note", "written before the run")
notes.CreateFeature(feature)
