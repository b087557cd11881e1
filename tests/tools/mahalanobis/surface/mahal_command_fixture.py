#!/usr/bin/python3
"""Writes a small landscape for the Mahalanobis raster command and what R
needs to compute the surface the command must make.

usage: mahal_command_fixture.py FOLDER

FOLDER receives, in NAD83 / UTM 12N unless said otherwise:
  v1.tif, v2.tif, v3.tif  Float32, 20 x 15 cells of 30 m, NoData -9999 in a
                  few patches (one cell under a sample point)
  land.tif        Int32 categories 1..4 on the same grid with an attribute
                  table (Value, Name)
  points_geo.shp  sample points in WGS 84 (field PID), each at a cell centre
  means.dbf, cov.dbf  a mean vector (field MEANS) and covariance (v1, v2, v3)
  cells.csv       every cell of the grid, row by row: v1, v2, v3 ("NA" for
                  NoData), 17 significant digits
  samples/NAME.csv  the complete samples of a run, one row per sample:
      points_all       every point, the cell holding it
      points_selected  the points whose PID is in SELECTED
      water            the cells of category 2 ("Water")
"""
import math
import os
import sys

import numpy as np
from osgeo import gdal, ogr, osr

gdal.UseExceptions()

COLS, ROWS, CELL = 20, 15, 30.0
X0, Y0 = 500000.0, 4500000.0
GT = (X0, CELL, 0.0, Y0, 0.0, -CELL)
NODATA = -9999.0
SELECTED = [2, 3, 5, 7, 11, 13, 17, 19, 23]
NAMES = {1: "Forest", 2: "Water", 3: "Field", 4: "Town"}
# (column, row) of each point, PID = position + 1; (4, 2) lies in v1's patch.
POINT_CELLS = [(1, 1), (3, 12), (4, 2), (6, 6), (8, 3), (9, 13), (11, 5), (12, 9), (13, 1), (14, 14),
               (15, 7), (16, 2), (17, 11), (18, 4), (19, 9), (0, 8), (2, 5), (5, 10), (7, 0), (10, 11),
               (12, 12), (14, 6), (16, 13), (18, 0), (19, 14)]


def srs(epsg):
    s = osr.SpatialReference()
    s.ImportFromEPSG(epsg)
    s.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    return s


def write_raster(path, array, dtype, nodata=None):
    ds = gdal.GetDriverByName("GTiff").Create(path, COLS, ROWS, 1, dtype)
    ds.SetGeoTransform(GT)
    ds.SetProjection(srs(26912).ExportToWkt())
    band = ds.GetRasterBand(1)
    if nodata is not None:
        band.SetNoDataValue(nodata)
    band.WriteArray(array)
    return ds


def variables():
    r, c = np.mgrid[0:ROWS, 0:COLS].astype(np.float64)
    v1 = 100 + 3 * c + 2 * r + 5 * np.sin(c * r / 7.0)
    v2 = 50 + c * r / 10.0 + 4 * np.cos(c / 3.0 + r / 5.0)
    v3 = 10 + (c - r) ** 2 / 20.0 + np.sin(r)
    arrays = [a.astype(np.float32) for a in (v1, v2, v3)]
    arrays[0][2, 3:6] = NODATA
    arrays[1][7:10, 10] = NODATA
    arrays[2][14, 0] = NODATA
    return arrays


def write_table(folder, name, fields, rows):
    ds = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(folder)
    layer = ds.CreateLayer(name, None, ogr.wkbNone)
    for f in fields:
        defn = ogr.FieldDefn(f, ogr.OFTReal)
        defn.SetWidth(24)
        defn.SetPrecision(15)
        layer.CreateField(defn)
    for row in rows:
        feature = ogr.Feature(layer.GetLayerDefn())
        for f, value in zip(fields, row):
            feature.SetField(f, float(value))
        layer.CreateFeature(feature)
    ds = None


def write_csv(path, rows):
    with open(path, "w") as out:
        for row in rows:
            out.write(",".join("NA" if v is None else "%.17g" % v for v in row) + "\n")


def main(folder):
    arrays = variables()
    for i, a in enumerate(arrays):
        write_raster(os.path.join(folder, "v%d.tif" % (i + 1)), a, gdal.GDT_Float32, NODATA)

    r, c = np.mgrid[0:ROWS, 0:COLS]
    land = (1 + (c >= 10) + 2 * (r >= 8)).astype(np.int32)
    ds = write_raster(os.path.join(folder, "land.tif"), land, gdal.GDT_Int32)
    rat = gdal.RasterAttributeTable()
    rat.CreateColumn("Value", gdal.GFT_Integer, gdal.GFU_MinMax)
    rat.CreateColumn("Name", gdal.GFT_String, gdal.GFU_Name)
    rat.SetRowCount(4)
    for i, (value, name) in enumerate(sorted(NAMES.items())):
        rat.SetValueAsInt(i, 0, value)
        rat.SetValueAsString(i, 1, name)
    ds.GetRasterBand(1).SetDefaultRAT(rat)
    ds = None

    to_geo = osr.CoordinateTransformation(srs(26912), srs(4326))
    out = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(os.path.join(folder, "points_geo.shp"))
    layer = out.CreateLayer("points_geo", srs(4326), ogr.wkbPoint)
    layer.CreateField(ogr.FieldDefn("PID", ogr.OFTInteger))
    for pid, (col, row) in enumerate(POINT_CELLS, start=1):
        x, y, _ = to_geo.TransformPoint(X0 + (col + 0.5) * CELL, Y0 - (row + 0.5) * CELL)
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetField("PID", pid)
        point = ogr.Geometry(ogr.wkbPoint)
        point.AddPoint_2D(x, y)
        feature.SetGeometry(point)
        layer.CreateFeature(feature)
    out = None

    write_table(folder, "means", ["MEANS"], [[131.5], [60.25], [14.0]])
    write_table(folder, "cov", ["v1", "v2", "v3"],
                [[420.0, 95.0, -30.0], [95.0, 80.0, -12.5], [-30.0, -12.5, 40.0]])

    def value(a, row, col):
        v = float(a[row, col])
        return None if v == NODATA else v

    write_csv(os.path.join(folder, "cells.csv"),
              [[value(a, row, col) for a in arrays] for row in range(ROWS) for col in range(COLS)])

    def complete(cells):
        rows = [[value(a, row, col) for a in arrays] for col, row in cells]
        return [x for x in rows if None not in x]

    os.makedirs(os.path.join(folder, "samples"), exist_ok=True)
    write_csv(os.path.join(folder, "samples", "points_all.csv"), complete(POINT_CELLS))
    write_csv(os.path.join(folder, "samples", "points_selected.csv"),
              complete([POINT_CELLS[pid - 1] for pid in SELECTED]))
    water = [(col, row) for row in range(ROWS) for col in range(COLS) if land[row, col] == 2]
    write_csv(os.path.join(folder, "samples", "water.csv"), complete(water))


if __name__ == "__main__":
    main(sys.argv[1])
