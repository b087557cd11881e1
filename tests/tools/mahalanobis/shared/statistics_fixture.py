#!/usr/bin/python3
"""Writes a small landscape for the statistics matrices tool and the samples
each run of the tool must use, found here with GDAL, OSR and NumPy.

usage: statistics_fixture.py FOLDER

FOLDER receives, in NAD83 / UTM 12N unless said otherwise:
  elev.tif        Float32, 40 x 30 cells of 12 by 8 m, NoData -9999 in a few
                  cells (one of them under a sample point)
  multi.tif       two Float32 bands on elev's grid
  flat.tif        Float32, the same value in every cell, on elev's grid
  geo.tif         Float32 in WGS 84 over the same ground
  land.tif        Int32 categories 1..4 on elev's grid with an attribute
                  table (Value, Name, Code): "Forest" and "forest" are one
                  name to the tool, Code 2.5 holds categories 1 and 3
  soils.shp       polygons covering the grid with the real field CLAY
  points.shp      sample points (field PID); points_geo.shp the same in WGS 84
  samples/NAME.csv  the complete samples of each run (one column per variable
                  in the tool's order, one row per complete point in point
                  order), written with 17 significant digits:
      points_exact      all points, the cell holding each point (of geo.tif:
                        the cell holding the point projected with OSR)
      selected_interp   the points of SELECTED (PIDs) from points_geo.shp,
                        projected with OSR, values interpolated bilinearly from
                        the four nearest cell centres
      forest            the cells of categories 1 and 2 (their centres, as
                        exact values)
      code25            the cells of categories 1 and 3
    Variables: elev, multi band 2, soils.CLAY rasterised, geo projected.

The polygon variable is sampled on `gdal_rasterize -a CLAY -tr 12 8` over the
layer's extent widened to elev's cell lines (the first variable's grid, each
cell taking the polygon that holds its centre). An exact value of geo.tif is
the value of its own cell holding the point projected into WGS 84; an
interpolated one is read on `gdalwarp -r bilinear -et 0 -t_srs EPSG:26912`
(the exact transformation): the tool must sample the same grids.
"""
import os
import subprocess
import sys

import numpy as np
from osgeo import gdal, ogr, osr

gdal.UseExceptions()
ogr.UseExceptions()

COLS, ROWS = 40, 30
X0, Y0, CX, CY = 500005.0, 4000005.0, 12.0, 8.0
EPSG = 26912
NODATA = -9999.0
# The polygons' extent, off elev's cell lines; its borders never run through
# a cell centre of elev's grid.
PX0, PY1, PCOLS, PROWS, PCELL = X0 - 15, Y0 + 5, 50, 25, 10.0
# The PIDs of the points selected in the document.
SELECTED = [2, 3, 5, 8, 9, 12, 13, 17, 20, 21, 25, 28]
FOREST, CODE25 = (1, 2), (1, 3)


def srs(epsg):
    s = osr.SpatialReference()
    s.ImportFromEPSG(epsg)
    s.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    return s


def write_raster(path, arrays, gt, epsg, dtype, nodata=None):
    ds = gdal.GetDriverByName("GTiff").Create(path, arrays[0].shape[1], arrays[0].shape[0], len(arrays), dtype)
    ds.SetGeoTransform(gt)
    ds.SetProjection(srs(epsg).ExportToWkt())
    for i, a in enumerate(arrays):
        band = ds.GetRasterBand(i + 1)
        if nodata is not None:
            band.SetNoDataValue(nodata)
        band.WriteArray(a)
    return ds


def write_shapes(path, epsg, kind, geometries, fields, rows):
    ds = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(path)
    layer = ds.CreateLayer(os.path.splitext(os.path.basename(path))[0], srs(epsg), kind)
    for name, ftype in fields:
        layer.CreateField(ogr.FieldDefn(name, ftype))
    for geometry, values in zip(geometries, rows):
        feature = ogr.Feature(layer.GetLayerDefn())
        for (name, _), value in zip(fields, values):
            feature.SetField(name, value)
        feature.SetGeometry(geometry)
        layer.CreateFeature(feature)
    ds = None


def point_geometries(pts):
    out = []
    for x, y in pts:
        g = ogr.Geometry(ogr.wkbPoint)
        g.AddPoint_2D(float(x), float(y))
        out.append(g)
    return out


class Grid:
    """A raster band read whole, sampled as the tool must sample it."""

    def __init__(self, path, band=1):
        ds = gdal.Open(path)
        self.gt = ds.GetGeoTransform()
        b = ds.GetRasterBand(band)
        self.values = b.ReadAsArray().astype(np.float64)
        nodata = b.GetNoDataValue()
        self.valid = np.ones(self.values.shape, bool) if nodata is None else self.values != nodata

    def exact(self, x, y):
        col = int(np.floor((x - self.gt[0]) / self.gt[1]))
        row = int(np.floor((y - self.gt[3]) / self.gt[5]))
        rows, cols = self.values.shape
        if not (0 <= row < rows and 0 <= col < cols) or not self.valid[row, col]:
            return None
        return self.values[row, col]

    def bilinear(self, x, y):
        # Between the centres of the four cells nearest the point.
        fc = (x - self.gt[0]) / self.gt[1] - 0.5
        fr = (y - self.gt[3]) / self.gt[5] - 0.5
        c0, r0 = int(np.floor(fc)), int(np.floor(fr))
        rows, cols = self.values.shape
        if c0 < 0 or r0 < 0 or c0 + 1 >= cols or r0 + 1 >= rows:
            return None
        if not self.valid[r0:r0 + 2, c0:c0 + 2].all():
            return None
        tc, tr = fc - c0, fr - r0
        v = self.values
        top = v[r0, c0] * (1 - tc) + v[r0, c0 + 1] * tc
        bottom = v[r0 + 1, c0] * (1 - tc) + v[r0 + 1, c0 + 1] * tc
        return top * (1 - tr) + bottom * tr


class InOwnReference:
    """A grid in another reference, sampled at each point projected into it."""

    def __init__(self, grid, transform):
        self.grid = grid
        self.transform = transform

    def exact(self, x, y):
        gx, gy, _ = self.transform.TransformPoint(x, y)
        return self.grid.exact(gx, gy)


def write_samples(path, points, grids, how):
    with open(path, "w") as out:
        for x, y in points:
            row = [getattr(g, how)(x, y) for g in grids]
            if all(v is not None for v in row):
                out.write(",".join("%.17g" % v for v in row) + "\n")


def main(folder):
    os.makedirs(os.path.join(folder, "samples"), exist_ok=True)
    p = lambda name: os.path.join(folder, name)
    rng = np.random.default_rng(25)
    gt = (X0, CX, 0, Y0, 0, -CY)
    cols, rows = np.meshgrid(np.arange(COLS), np.arange(ROWS))

    elev = (1200 + 3.1 * cols - 1.7 * rows + 0.05 * cols * rows + rng.normal(0, 4, (ROWS, COLS))).astype(np.float32)
    for c, r in ((7, 4), (30, 22), (15, 15)):
        elev[r, c] = NODATA
    write_raster(p("elev.tif"), [elev], gt, EPSG, gdal.GDT_Float32, NODATA)
    band1 = (rng.normal(0, 1, (ROWS, COLS))).astype(np.float32)
    band2 = (40 + 0.8 * rows - 0.02 * cols * cols + rng.normal(0, 2.5, (ROWS, COLS))).astype(np.float32)
    write_raster(p("multi.tif"), [band1, band2], gt, EPSG, gdal.GDT_Float32, NODATA)
    write_raster(p("flat.tif"), [np.full((ROWS, COLS), 7.5, np.float32)], gt, EPSG, gdal.GDT_Float32, NODATA)

    land = np.where(cols < 20, np.where(rows < 15, 1, 2), np.where(rows < 15, 3, 4)).astype(np.int32)
    ds = write_raster(p("land.tif"), [land], gt, EPSG, gdal.GDT_Int32)
    rat = gdal.RasterAttributeTable()
    rat.CreateColumn("Value", gdal.GFT_Integer, gdal.GFU_MinMax)
    rat.CreateColumn("Name", gdal.GFT_String, gdal.GFU_Name)
    rat.CreateColumn("Code", gdal.GFT_Real, gdal.GFU_Generic)
    for i, (value, name, code) in enumerate(((1, "Forest", 2.5), (2, "forest", 1.0), (3, "Water", 2.5),
                                             (4, "Meadow", 0.25))):
        rat.SetValueAsInt(i, 0, value)
        rat.SetValueAsString(i, 1, name)
        rat.SetValueAsDouble(i, 2, code)
    ds.GetRasterBand(1).SetDefaultRAT(rat)
    ds = None

    # WGS 84 raster over the same ground, a smooth surface of its own.
    to_geo = osr.CoordinateTransformation(srs(EPSG), srs(4326))
    lon0, lat1, _ = to_geo.TransformPoint(X0 - 60, Y0 + 60)
    lon1, lat0, _ = to_geo.TransformPoint(X0 + COLS * CX + 60, Y0 - ROWS * CY - 60)
    step = 0.00009
    gcols, grows = int(np.ceil((lon1 - lon0) / step)), int(np.ceil((lat1 - lat0) / step))
    gc, gr = np.meshgrid(np.arange(gcols), np.arange(grows))
    geo = (300 + 2.0 * gc + 0.7 * gr + 5 * np.sin(gc / 3.0) * np.cos(gr / 4.0)).astype(np.float32)
    write_raster(p("geo.tif"), [geo], (lon0, step, 0, lat1, 0, -step), 4326, gdal.GDT_Float32, NODATA)

    # Four polygons with ties in CLAY, together covering the polygons' extent.
    xs = [PX0, PX0 + 200, PX0 + PCOLS * PCELL]
    ys = [PY1, PY1 - 120, PY1 - PROWS * PCELL]
    polygons, clay = [], []
    for i in range(2):
        for j in range(2):
            ring = ogr.Geometry(ogr.wkbLinearRing)
            for x, y in ((xs[i], ys[j]), (xs[i + 1], ys[j]), (xs[i + 1], ys[j + 1]), (xs[i], ys[j + 1]),
                         (xs[i], ys[j])):
                ring.AddPoint_2D(x, y)
            polygon = ogr.Geometry(ogr.wkbPolygon)
            polygon.AddGeometry(ring)
            polygons.append(polygon)
            clay.append((10.5, 22.25, 10.5, 31.0)[2 * i + j])
    write_shapes(p("soils.shp"), EPSG, ogr.wkbPolygon, polygons, [("ID", ogr.OFTInteger), ("CLAY", ogr.OFTReal)],
                 [(k + 1, v) for k, v in enumerate(clay)])

    # Points at least two cells inside the grid; point 6 lies on elev's NoData
    # cell (7, 4), so it is not complete.
    n = 30
    px = X0 + 2 * CX + rng.random(n) * (COLS - 4) * CX
    py = Y0 - 2 * CY - rng.random(n) * (ROWS - 4) * CY
    px[5], py[5] = X0 + 7.5 * CX + 1.3, Y0 - 4.5 * CY - 0.7
    points = list(zip(px, py))

    pid = [(k + 1,) for k in range(n)]
    write_shapes(p("points.shp"), EPSG, ogr.wkbPoint, point_geometries(points), [("PID", ogr.OFTInteger)], pid)
    geo_points = [to_geo.TransformPoint(float(x), float(y))[:2] for x, y in points]
    write_shapes(p("points_geo.shp"), 4326, ogr.wkbPoint, point_geometries(geo_points), [("PID", ogr.OFTInteger)],
                 pid)

    # The grids the tool must sample, made by GDAL's own tools.
    # On elev's cells over the features' extent widened to elev's cell lines.
    soils = ogr.Open(p("soils.shp"))
    xmin, xmax, ymin, ymax = soils.GetLayer(0).GetExtent()
    soils = None
    xmin, xmax = X0 + np.floor((xmin - X0) / CX) * CX, X0 + np.ceil((xmax - X0) / CX) * CX
    ymin, ymax = Y0 - np.ceil((Y0 - ymin) / CY) * CY, Y0 - np.floor((Y0 - ymax) / CY) * CY
    subprocess.run(["gdal_rasterize", "-q", "-a", "CLAY", "-tr", str(CX), str(CY), "-te", str(xmin), str(ymin),
                    str(xmax), str(ymax), "-ot", "Float64", "-a_nodata", "-9999", p("soils.shp"),
                    p("samples/soils_grid.tif")], check=True)
    subprocess.run(["gdalwarp", "-q", "-r", "bilinear", "-et", "0", "-t_srs", "EPSG:%d" % EPSG, "-dstnodata", str(NODATA),
                    p("geo.tif"), p("samples/geo_utm.tif")], check=True)
    check = gdal.Open(p("samples/soils_grid.tif")).GetGeoTransform()
    if (check[0], check[3], check[1], check[5]) != (xmin, ymax, CX, -CY):
        sys.exit("gdal_rasterize chose another grid: %s" % (check,))
    grids = [Grid(p("elev.tif")), Grid(p("multi.tif"), 2), Grid(p("samples/soils_grid.tif")),
             Grid(p("samples/geo_utm.tif"))]

    exact_grids = grids[:3] + [InOwnReference(Grid(p("geo.tif")), osr.CoordinateTransformation(srs(EPSG), srs(4326)))]
    write_samples(p("samples/points_exact.csv"), points, exact_grids, "exact")
    # The selected points come from the WGS 84 layer, projected back by OSR.
    to_utm = osr.CoordinateTransformation(srs(4326), srs(EPSG))
    selected = [to_utm.TransformPoint(*geo_points[k - 1])[:2] for k in SELECTED]
    write_samples(p("samples/selected_interp.csv"), selected, grids, "bilinear")

    def centres(categories):
        return [(X0 + (c + 0.5) * CX, Y0 - (r + 0.5) * CY) for r in range(ROWS) for c in range(COLS)
                if land[r, c] in categories]

    write_samples(p("samples/forest.csv"), centres(FOREST), exact_grids, "exact")
    write_samples(p("samples/code25.csv"), centres(CODE25), exact_grids, "exact")


if __name__ == "__main__":
    main(sys.argv[1])
