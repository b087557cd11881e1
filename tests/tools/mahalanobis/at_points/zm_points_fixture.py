"""Copies of thematic_fixture.py's 150 sites with heights and measures, as
users bring them: written by OGR into shapefiles (PointZ, PointZM) and
GeoPackages (Point Z, Point ZM), each with the fields SiteID and Old (a
number the runs may overwrite). Z = 100 + 1.5 * SiteID, M = 0.25 * SiteID.

usage: zm_points_fixture.py FOLDER OUT   (FOLDER holds thematic_fixture.py's data.gpkg)
"""
import sys

from osgeo import ogr

ogr.UseExceptions()
source = ogr.Open(f"{sys.argv[1]}/data.gpkg")
out = sys.argv[2]
sites = source.GetLayerByName("sites")
srs = sites.GetSpatialRef()


def write(driver, path, name, kind):
    ds = ogr.GetDriverByName(driver).CreateDataSource(path)
    layer = ds.CreateLayer(name, srs, kind)
    layer.CreateField(ogr.FieldDefn("SiteID", ogr.OFTInteger))
    old = ogr.FieldDefn("Old", ogr.OFTReal)
    old.SetWidth(19)
    old.SetPrecision(8)
    layer.CreateField(old)
    sites.ResetReading()
    for site in sites:
        where = site.GetGeometryRef()
        i = site.GetField("SiteID")
        point = ogr.Geometry(kind)
        if kind == ogr.wkbPointZM:
            point.AddPointZM(where.GetX(), where.GetY(), 100 + i * 1.5, i * 0.25)
        else:
            point.AddPoint(where.GetX(), where.GetY(), 100 + i * 1.5)
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetField("SiteID", i)
        feature.SetField("Old", -1)
        feature.SetGeometry(point)
        layer.CreateFeature(feature)


write("ESRI Shapefile", f"{out}/pz.shp", "pz", ogr.wkbPoint25D)
write("ESRI Shapefile", f"{out}/pzm.shp", "pzm", ogr.wkbPointZM)
write("GPKG", f"{out}/pz.gpkg", "pz", ogr.wkbPoint25D)
write("GPKG", f"{out}/pzm.gpkg", "pzm", ogr.wkbPointZM)
