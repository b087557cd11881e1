#!/usr/bin/python3
"""Rasters and sample points for a statistics run from selected points, and
the mean vector of the selected points alone, computed here with GDAL, OGR
and NumPy.

usage: selected_points_fixture.py FOLDER FILTER

FOLDER receives, in NAD83 / UTM 12N:
  elev.tif, slope.tif  Float32, 30 x 20 cells of 10 m, NoData -9999 in a few
                       cells (one of them under a selected point)
  points.shp           40 points with PID (1..40) and Zone ("north" above the
                       middle row, "south" below)
  means.csv            the number of selected points with values in both
                       rasters, then the mean of elev and of slope over them
  selected.csv         the FIDs FILTER selects, one a line

The selection is OGR's own attribute filter FILTER on points.shp; each
point's values are those of the cell holding it, read whole with GDAL.
"""
import os
import sys

import numpy as np
from osgeo import gdal, ogr, osr

gdal.UseExceptions()
ogr.UseExceptions()

COLS, ROWS, CELL = 30, 20, 10.0
X0, Y1 = 400000.0, 3900000.0
NODATA = -9999.0


def srs():
    s = osr.SpatialReference()
    s.ImportFromEPSG(26912)
    return s


def write_raster(path, values):
    ds = gdal.GetDriverByName("GTiff").Create(path, COLS, ROWS, 1, gdal.GDT_Float32)
    ds.SetGeoTransform((X0, CELL, 0, Y1, 0, -CELL))
    ds.SetProjection(srs().ExportToWkt())
    band = ds.GetRasterBand(1)
    band.SetNoDataValue(NODATA)
    band.WriteArray(values)


def main(folder, where):
    rng = np.random.default_rng(52)
    rows, cols = np.mgrid[0:ROWS, 0:COLS]
    elev = (1200 + 3.5 * cols - 2.25 * rows + rng.normal(0, 4, (ROWS, COLS))).astype(np.float32)
    slope = (8 + 0.4 * np.hypot(cols - 12, rows - 9) + rng.normal(0, 1, (ROWS, COLS))).astype(np.float32)

    points = []
    for pid in range(1, 41):
        col, row = int(rng.integers(0, COLS)), int(rng.integers(0, ROWS))
        points.append((pid, X0 + (col + rng.uniform(0.1, 0.9)) * CELL, Y1 - (row + rng.uniform(0.1, 0.9)) * CELL, row))
    # A selected point on a NoData cell: the tool leaves it out, as here.
    _, x, y, row = points[5]
    elev[row, int((x - X0) // CELL)] = NODATA
    write_raster(os.path.join(folder, "elev.tif"), elev)
    write_raster(os.path.join(folder, "slope.tif"), slope)

    ds = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(os.path.join(folder, "points.shp"))
    layer = ds.CreateLayer("points", srs(), ogr.wkbPoint)
    layer.CreateField(ogr.FieldDefn("PID", ogr.OFTInteger))
    layer.CreateField(ogr.FieldDefn("Zone", ogr.OFTString))
    for pid, x, y, row in points:
        f = ogr.Feature(layer.GetLayerDefn())
        f.SetField("PID", pid)
        f.SetField("Zone", "north" if row < ROWS // 2 else "south")
        g = ogr.Geometry(ogr.wkbPoint)
        g.AddPoint_2D(x, y)
        f.SetGeometry(g)
        layer.CreateFeature(f)
    ds = None

    # The reference reads everything back from the files.
    ds = ogr.Open(os.path.join(folder, "points.shp"))
    layer = ds.GetLayer(0)
    layer.SetAttributeFilter(where)
    grids = []
    for name in ("elev.tif", "slope.tif"):
        r = gdal.Open(os.path.join(folder, name))
        grids.append((r.GetGeoTransform(), r.GetRasterBand(1).ReadAsArray().astype(np.float64)))
    fids, samples = [], []
    for f in layer:
        fids.append(f.GetFID())
        x, y = f.GetGeometryRef().GetX(), f.GetGeometryRef().GetY()
        values = []
        for gt, v in grids:
            value = v[int(np.floor((y - gt[3]) / gt[5])), int(np.floor((x - gt[0]) / gt[1]))]
            values.append(None if value == NODATA else value)
        if None not in values:
            samples.append(values)
    means = np.array(samples).mean(axis=0)
    with open(os.path.join(folder, "means.csv"), "w") as out:
        out.write("%d\n" % len(samples))
        for m in means:
            out.write("%.17g\n" % m)
    with open(os.path.join(folder, "selected.csv"), "w") as out:
        for fid in fids:
            out.write("%d\n" % fid)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
