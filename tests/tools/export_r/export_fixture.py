#!/usr/bin/python3
"""Writes a small export fixture and the tables an export of it must give.

usage: export_fixture.py FOLDER

FOLDER receives:
  classes.tif   Int32 categories 1..3 (NoData -1) on a 30 m grid, with a raster
                attribute table (Value, Count, Name) in its .aux.xml that also
                lists 9, a value no cell has
  elev.tif      Float32 on the template's grid, values above 1000
  slope.tif     Float32 on another grid (20 m cells, shifted origin) that covers
                only part of the template
  landsat.tif   two Float32 bands on the template's grid
  soils.shp     polygons with the real field "clay" (two of them overlap)
  expected/FuzzyData_Class<v>.csv  the tables of an export of elev, slope,
                landsat band 2 and soils.clay, computed here with NumPy and OGR
                (the input cell containing each template cell's centre, the
                polygon containing it, the highest FID where polygons overlap)

The alignment is cross-checked against gdalwarp -r near and gdal_rasterize on
the template's grid; the script fails when they disagree.
"""
import os
import subprocess
import sys

import numpy as np
from osgeo import gdal, ogr, osr

gdal.UseExceptions()
ogr.UseExceptions()

COLS, ROWS = 9, 7
X0, Y0, CELL = 500000.0, 4000000.0, 30.0
EPSG = 26912


def srs():
    s = osr.SpatialReference()
    s.ImportFromEPSG(EPSG)
    return s


def write_raster(path, arrays, gt, nodata, dtype):
    ds = gdal.GetDriverByName("GTiff").Create(path, arrays[0].shape[1], arrays[0].shape[0], len(arrays), dtype)
    ds.SetGeoTransform(gt)
    ds.SetProjection(srs().ExportToWkt())
    for i, a in enumerate(arrays):
        band = ds.GetRasterBand(i + 1)
        band.SetNoDataValue(nodata)
        band.WriteArray(a)
    return ds


def main(folder):
    os.makedirs(os.path.join(folder, "expected"), exist_ok=True)
    rng = np.random.default_rng(21)
    gt = (X0, CELL, 0, Y0, 0, -CELL)

    classes = rng.integers(1, 4, size=(ROWS, COLS)).astype(np.int32)
    classes[0, 0] = -1
    classes[3, 4] = -1
    ds = write_raster(os.path.join(folder, "classes.tif"), [classes], gt, -1, gdal.GDT_Int32)
    rat = gdal.RasterAttributeTable()
    rat.CreateColumn("Value", gdal.GFT_Integer, gdal.GFU_MinMax)
    rat.CreateColumn("Count", gdal.GFT_Integer, gdal.GFU_PixelCount)
    rat.CreateColumn("Name", gdal.GFT_String, gdal.GFU_Name)
    names = {1: "Canyons", 2: "Slopes", 3: "Ridges {top}", 9: "Unused"}
    for i, v in enumerate([1, 2, 3, 9]):
        rat.SetValueAsInt(i, 0, v)
        rat.SetValueAsInt(i, 1, int((classes == v).sum()))
        rat.SetValueAsString(i, 2, names[v])
    ds.GetRasterBand(1).SetDefaultRAT(rat)
    ds = None

    elev = (1000 + rng.random((ROWS, COLS)) * 900).astype(np.float32)
    elev[5, 7] = -9999
    write_raster(os.path.join(folder, "elev.tif"), [elev], gt, -9999, gdal.GDT_Float32)

    # 20 m cells from (X0 + 10, Y0 - 10): 10 columns and 8 rows cover the
    # template's upper left part only.
    sgt = (X0 + 10, 20.0, 0, Y0 - 10, 0, -20.0)
    slope = (rng.random((8, 10)) * 45).astype(np.float32)
    slope[2, 3] = -9999
    write_raster(os.path.join(folder, "slope.tif"), [slope], sgt, -9999, gdal.GDT_Float32)

    b1 = (rng.random((ROWS, COLS)) * 255).astype(np.float32)
    b2 = (rng.random((ROWS, COLS)) * 255).astype(np.float32)
    write_raster(os.path.join(folder, "landsat.tif"), [b1, b2], gt, -9999, gdal.GDT_Float32)

    drv = ogr.GetDriverByName("ESRI Shapefile")
    shp = os.path.join(folder, "soils.shp")
    sds = drv.CreateDataSource(shp)
    layer = sds.CreateLayer("soils", srs(), ogr.wkbPolygon)
    layer.CreateField(ogr.FieldDefn("clay", ogr.OFTReal))
    polys = [
        ((X0 - 5, Y0 + 5), (X0 + 170, Y0 + 5), (X0 + 170, Y0 - 215), (X0 - 5, Y0 - 215), 12.5),
        ((X0 + 100, Y0 - 40), (X0 + 275, Y0 - 40), (X0 + 275, Y0 - 150), (X0 + 100, Y0 - 150), 0.1),
        ((X0 + 180, Y0 - 150), (X0 + 275, Y0 - 150), (X0 + 275, Y0 - 215), (X0 + 180, Y0 - 215), 7),
    ]
    for p in polys:
        ring = ogr.Geometry(ogr.wkbLinearRing)
        for x, y in p[:4] + (p[0],):
            ring.AddPoint_2D(x, y)
        poly = ogr.Geometry(ogr.wkbPolygon)
        poly.AddGeometry(ring)
        f = ogr.Feature(layer.GetLayerDefn())
        f.SetField("clay", p[4])
        f.SetGeometry(poly)
        layer.CreateFeature(f)
    sds = None

    # The reference: each template cell's centre looked up in every input.
    xs = X0 + (np.arange(COLS) + 0.5) * CELL
    ys = Y0 - (np.arange(ROWS) + 0.5) * CELL
    slope_on_grid = np.full((ROWS, COLS), np.nan)
    for r in range(ROWS):
        for c in range(COLS):
            sc = int(np.floor((xs[c] - sgt[0]) / sgt[1]))
            sr = int(np.floor((sgt[3] - ys[r]) / -sgt[5]))
            if 0 <= sc < slope.shape[1] and 0 <= sr < slope.shape[0] and slope[sr, sc] != -9999:
                slope_on_grid[r, c] = slope[sr, sc]
    soils_ds = ogr.Open(shp)
    soils = soils_ds.GetLayer()
    clay = np.full((ROWS, COLS), np.nan)
    for r in range(ROWS):
        for c in range(COLS):
            pt = ogr.Geometry(ogr.wkbPoint)
            pt.AddPoint_2D(xs[c], ys[r])
            for f in soils:
                if f.GetGeometryRef().Contains(pt):
                    clay[r, c] = f.GetField("clay")  # the last, highest FID wins
            soils.ResetReading()

    # Cross-checks on the template grid.
    te = ["-te", str(X0), str(Y0 - ROWS * CELL), str(X0 + COLS * CELL), str(Y0), "-tr", str(CELL), str(CELL)]
    warped = os.path.join(folder, "check_slope.tif")
    subprocess.run(["gdalwarp", "-q", "-overwrite", "-r", "near", "-dstnodata", "-9999"] + te + [
        os.path.join(folder, "slope.tif"), warped], check=True)
    w = gdal.Open(warped).ReadAsArray().astype(np.float64)
    w[w == -9999] = np.nan
    if not np.array_equal(np.isnan(w), np.isnan(slope_on_grid)) or not np.allclose(
            w[~np.isnan(w)], slope_on_grid[~np.isnan(slope_on_grid)], rtol=0, atol=0):
        sys.exit("gdalwarp -r near disagrees with the cell-centre lookup")
    burnt = os.path.join(folder, "check_clay.tif")
    subprocess.run(["gdal_rasterize", "-q", "-a", "clay", "-a_nodata", "-9999", "-ot", "Float32"] + te + [shp, burnt],
                   check=True)
    b = gdal.Open(burnt).ReadAsArray().astype(np.float64)
    b[b == -9999] = np.nan
    ref = clay.astype(np.float32).astype(np.float64)
    if not np.array_equal(np.isnan(b), np.isnan(ref)) or not np.array_equal(b[~np.isnan(b)], ref[~np.isnan(ref)]):
        sys.exit("gdal_rasterize disagrees with the point-in-polygon lookup")
    for p in (warped, burnt):
        gdal.GetDriverByName("GTiff").Delete(p)

    # Clay goes through single precision in the export, as every real field
    # burnt into a raster does.
    clay32 = clay.astype(np.float32)
    columns = [elev.astype(np.float64), slope_on_grid, b2.astype(np.float64), clay32.astype(np.float64)]
    valid = [elev != -9999, ~np.isnan(slope_on_grid), np.ones_like(b2, bool), ~np.isnan(clay)]
    header = "elev,slope,landsat__B,soils"
    for v in (1, 2, 3):
        lines = [header]
        for r in range(ROWS):
            for c in range(COLS):
                if classes[r, c] != v or not all(m[r, c] for m in valid):
                    continue
                lines.append(",".join("%.8f" % col[r, c] for col in columns))
        with open(os.path.join(folder, "expected", "FuzzyData_Class%d.csv" % v), "wb") as out:
            out.write(("\r\n".join(lines) + "\r\n").encode())


if __name__ == "__main__":
    main(sys.argv[1])
