#!/usr/bin/python3
# Layers in three spatial references for the map on screen, written with
# GDAL/OGR, placed in UTM zone 33N coordinates and carried into their own
# references here:
#   utm.tif      40 x 30 cells of 50 m, UTM 33N, value = column (0..39)
#   albers.shp   one square polygon, an Albers equal-area reference
#   wgs84.shp    three points, geographic WGS 84 (id 1, 2, 3)
#   palette.tif  4 x 2 byte cells (0 1 2 3 / 4 9 0 1, 4 = NoData) with a colour table of
#                entries 0..3 (TIFF keeps 256 entries: the rest black), UTM 33N
# and places.json: each feature's vertices and a few cell centres in each of
# the three references, for the test to find them on screen whatever the
# map's reference.
#   usage: map_fixture.py FOLDER
import json
import sys

import numpy as np
from osgeo import gdal, ogr, osr

gdal.UseExceptions()
folder = sys.argv[1]


def reference(setup):
    sr = osr.SpatialReference()
    setup(sr)
    sr.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    return sr


utm = reference(lambda s: s.ImportFromEPSG(32633))
wgs84 = reference(lambda s: s.ImportFromEPSG(4326))


def albers_setup(s):
    s.SetProjCS("Albers Europe")
    s.SetWellKnownGeogCS("WGS84")
    s.SetACEA(43.0, 62.0, 30.0, 10.0, 0.0, 0.0)


albers = reference(albers_setup)

# The raster: x 500000..502000, y 4998500..5000000.
ds = gdal.GetDriverByName("GTiff").Create(f"{folder}/utm.tif", 40, 30, 1, gdal.GDT_Float32)
ds.SetGeoTransform((500000, 50, 0, 5000000, 0, -50))
ds.SetProjection(utm.ExportToWkt())
ds.GetRasterBand(1).WriteArray(np.tile(np.arange(40, dtype=np.float32), (30, 1)))
ds.GetRasterBand(1).SetNoDataValue(-9999)
ds = None

refs = {"utm": utm, "albers": albers, "wgs84": wgs84}
places = {}


def everywhere(x, y):
    """A UTM point in each of the three references."""
    out = {}
    for key, sr in refs.items():
        px, py, _ = osr.CoordinateTransformation(utm, sr).TransformPoint(x, y)
        out[key] = [px, py]
    return out


def write_layer(name, sr, kind, shapes):
    """shapes: lists of UTM vertices; written in sr."""
    to_own = osr.CoordinateTransformation(utm, sr)
    driver = ogr.GetDriverByName("ESRI Shapefile")
    out = driver.CreateDataSource(f"{folder}/{name}.shp")
    layer = out.CreateLayer(name, sr, kind)
    layer.CreateField(ogr.FieldDefn("id", ogr.OFTInteger))
    for i, vertices in enumerate(shapes):
        if kind == ogr.wkbPoint:
            g = ogr.Geometry(ogr.wkbPoint)
            g.AddPoint_2D(*vertices[0])
        else:
            ring = ogr.Geometry(ogr.wkbLinearRing)
            for x, y in vertices + [vertices[0]]:
                ring.AddPoint_2D(x, y)
            g = ogr.Geometry(ogr.wkbPolygon)
            g.AddGeometry(ring)
        g.Transform(to_own)
        f = ogr.Feature(layer.GetLayerDefn())
        f.SetField("id", i + 1)
        f.SetGeometry(g)
        layer.CreateFeature(f)
    out = None
    places[name] = [[everywhere(x, y) for x, y in vertices] for vertices in shapes]


write_layer("albers", albers, ogr.wkbPolygon, [[(501000, 4998800), (502500, 4998800), (502500, 4999600),
                                                 (501000, 4999600)]])
write_layer("wgs84", wgs84, ogr.wkbPoint, [[(500500, 4999500)], [(501500, 4999200)], [(503000, 4998000)]])

# The paletted raster: 100 m cells, values 0, 1, 2, 3 / 4, 9, 0, 1.
ds = gdal.GetDriverByName("GTiff").Create(f"{folder}/palette.tif", 4, 2, 1, gdal.GDT_Byte)
ds.SetGeoTransform((500000, 100, 0, 5000000, 0, -100))
ds.SetProjection(utm.ExportToWkt())
ds.GetRasterBand(1).WriteArray(np.array([[0, 1, 2, 3], [4, 9, 0, 1]], dtype=np.uint8))
table = gdal.ColorTable()
for value, rgba in {0: (200, 30, 30, 255), 1: (30, 160, 60, 255), 2: (40, 60, 200, 255), 3: (250, 220, 40, 255)}.items():
    table.SetColorEntry(value, rgba)
ds.GetRasterBand(1).SetRasterColorTable(table)
ds.GetRasterBand(1).SetNoDataValue(4)
ds.GetRasterBand(1).SetRasterColorInterpretation(gdal.GCI_PaletteIndex)
ds = None

# Centres of a few cells of utm.tif (the cell's value is its column).
places["cells"] = [dict(everywhere(500000 + 50 * (c + 0.5), 5000000 - 50 * (r + 0.5)), column=c, row=r)
                   for c, r in [(3, 4), (12, 20), (20, 10), (33, 25)]]

with open(f"{folder}/places.json", "w") as f:
    json.dump(places, f)
