#!/usr/bin/python3
"""Writes the inputs of the tool-output harness (bench/tool_outputs.sh) into
FOLDER: every file from fixed seeds or formulas, so two runs write the same
cells (dBASE headers carry the day they were written).

usage: tool_outputs_inputs.py FOLDER small
       tool_outputs_inputs.py FOLDER big

small (all 30 m cells, NAD83 / UTM 12N):
  dem_real.tif        600 x 500 DEM of data/make_sample_dem.py (ridges, a
                      plateau, a NoData block and a flat NoData lake), deflated
                      strips with the floating-point predictor
  dem_tiled.tif       the same surface in deflated 128 x 128 tiles, predictor 3
  dem_edges.tif       320 x 240: integer terraces (ties), a plateau of +0 and
                      -0, spikes of +-3e30, a ramp from -1e6 to +1e6, one +inf
                      and one -inf cell, NoData -9999 (deflated 256 x 256
                      tiles, predictor 3)
  dem_nan.tif         400 x 300, no NoData value: NaN cells, one whole strip of
                      them; stored uncompressed in strips of 40 rows
  dem_mask.tif        400 x 300, no NoData value, a per-dataset mask band (a
                      disc and a band of rows masked); LZW tiles
  relief.tif          a second float variable on dem_real's grid (NoData
                      patches), for the Mahalanobis and statistics tools
  points.shp          80 points on valid cells of both (PID, VAL, Zone)
  means.dbf, cov.dbf  the mean vector and covariance matrix of both at the
                      points (fields named after the layers)
  d2.tif              400 x 300 squared distances (chi-square draws), NoData
  classes.tif         512 x 512 Int32 classes 0..7 with an attribute table
                      (bench/make_bench_classes.py)
  export/             bench/peer_export_r_inputs.py at 256 x 256 (classes with
                      a value table, elev, slope, wet), soils.shp (field clay)
                      and clip.shp (two polygons)
  lf/                 classes of dem_real by elevation (Name: Ridges, Slopes,
                      Valleys), the export-form table of dem_real and relief in
                      "Slopes", and what scripts/r/cluster_for_import.R makes
                      of it (K = 3, M = 2) in lf/r/ (left out without R and
                      e1071: the runs that need it say so)
  lf8/                bench/peer_land_facet.py's inputs at 256 x 256: six
                      variables and its deterministic stand-in for R's files
                      (8 clusters, 1,000 evaluation points)
  termini/            bench/peer_termini_inputs.py at 512 (noise.tif,
                      blocks.shp)
big:
  big/dem_4096.tif    bench/make_bench_dem.sh at 4096 x 4096
  big/classes_4096.tif  bench/make_bench_classes.py at 4096 x 4096
"""
import csv
import os
import shutil
import subprocess
import sys

import numpy as np
from osgeo import gdal, ogr, osr

gdal.UseExceptions()
ogr.UseExceptions()

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(REPO, "data"))
import make_sample_dem  # noqa: E402
from bench_tables import set_class_table, write_dbf  # noqa: E402

CELL = 30.0
ORIGIN = (420000.0, 3870000.0)  # make_sample_dem's upper left corner
DEFLATE3 = ["COMPRESS=DEFLATE", "PREDICTOR=3"]


def srs():
    s = osr.SpatialReference()
    s.ImportFromEPSG(26912)
    return s


def geotransform(origin=ORIGIN):
    return (origin[0], CELL, 0.0, origin[1], 0.0, -CELL)


def write_float(path, z, options, nodata=None, mask=None, origin=ORIGIN):
    rows, cols = z.shape
    ds = gdal.GetDriverByName("GTiff").Create(path, cols, rows, 1, gdal.GDT_Float32, options)
    ds.SetGeoTransform(geotransform(origin))
    ds.SetProjection(srs().ExportToWkt())
    band = ds.GetRasterBand(1)
    if nodata is not None:
        band.SetNoDataValue(nodata)
    band.WriteArray(z.astype(np.float32))
    if mask is not None:
        ds.CreateMaskBand(gdal.GMF_PER_DATASET)
        band.GetMaskBand().WriteArray(np.where(mask, 255, 0).astype(np.uint8))
    ds = None


def run(*args):
    subprocess.run(list(args), check=True, stdout=subprocess.DEVNULL)


def dems(folder):
    run("/usr/bin/python3", os.path.join(REPO, "data", "make_sample_dem.py"), os.path.join(folder, "dem_real.tif"),
        "--size", "600", "500")
    real = make_sample_dem.surface(600, 500, CELL)
    write_float(os.path.join(folder, "dem_tiled.tif"), real,
                DEFLATE3 + ["TILED=YES", "BLOCKXSIZE=128", "BLOCKYSIZE=128"], nodata=-9999.0)

    rows, cols = 240, 320
    y, x = np.mgrid[0:rows, 0:cols].astype(np.float64)
    z = 1000.0 + 40.0 * np.sin(x / 17.0) * np.cos(y / 23.0) + 0.8 * x
    z[:, : cols // 2] = np.round(z[:, : cols // 2] / 5.0) * 5.0  # terraces: many equal values
    zero = np.where((np.indices((40, 60)).sum(axis=0) % 2) == 0, 0.0, -0.0)
    z[20:60, 200:260] = zero
    for r, c, v in ((80, 40, 3e30), (80, 41, 3e30), (120, 250, -3e30), (30, 300, 3e30), (200, 180, -3e30)):
        z[r, c] = v
    z[150:190, :] = np.linspace(-1e6, 1e6, cols)[None, :]
    z[100, 100] = np.inf
    z[60, 290] = -np.inf
    z[200:240, 0:50] = -9999.0
    z[(x.astype(int) * 7 + y.astype(int) * 3) % 97 == 0] = -9999.0
    write_float(os.path.join(folder, "dem_edges.tif"), z, DEFLATE3 + ["TILED=YES"], nodata=-9999.0)

    rows, cols = 300, 400
    base = make_sample_dem.surface(cols, rows, CELL).astype(np.float64)
    base[base == -9999.0] = 1500.0
    z = base.copy()
    z[40:80, ::7] = np.nan
    z[120:160, :] = np.nan  # a whole strip
    z[210, 5:395:13] = np.nan
    write_float(os.path.join(folder, "dem_nan.tif"), z, ["BLOCKYSIZE=40"])

    y, x = np.mgrid[0:rows, 0:cols]
    mask = ((x - 250) ** 2 + (y - 100) ** 2 > 35 ** 2) & ~((y >= 250) & (y < 261))
    gdal.SetConfigOption("GDAL_TIFF_INTERNAL_MASK", "YES")
    write_float(os.path.join(folder, "dem_mask.tif"), base, ["TILED=YES", "COMPRESS=LZW"], mask=mask)
    gdal.SetConfigOption("GDAL_TIFF_INTERNAL_MASK", None)
    return real


def polygons(path, fields, shapes):
    """shapes: (corner list in map units, {field: value}) each."""
    ds = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(path)
    layer = ds.CreateLayer(os.path.splitext(os.path.basename(path))[0], srs(), ogr.wkbPolygon)
    for name, kind in fields:
        layer.CreateField(ogr.FieldDefn(name, kind))
    for corners, values in shapes:
        ring = ogr.Geometry(ogr.wkbLinearRing)
        for px, py in corners + corners[:1]:
            ring.AddPoint_2D(px, py)
        poly = ogr.Geometry(ogr.wkbPolygon)
        poly.AddGeometry(ring)
        f = ogr.Feature(layer.GetLayerDefn())
        for k, v in values.items():
            f.SetField(k, v)
        f.SetGeometry(poly)
        layer.CreateFeature(f)
    ds = None


def mahalanobis(folder, real):
    rows, cols = real.shape
    rng = np.random.default_rng(31)
    y, x = np.mgrid[0:rows, 0:cols].astype(np.float64)
    relief = 50.0 + 20.0 * np.sin(x / 40.0 + y / 65.0) + 0.02 * (real - 1500.0) + rng.normal(0, 2.0, real.shape)
    relief[300:340, 400:450] = -9999.0
    relief[real == -9999.0] = -9999.0
    relief[rng.random(real.shape) < 0.002] = -9999.0
    write_float(os.path.join(folder, "relief.tif"), relief, ["TILED=YES"], nodata=-9999.0)
    relief = relief.astype(np.float32).astype(np.float64)

    ok = (real != -9999.0) & (relief != -9999.0)
    cells = np.argwhere(ok)
    picked = cells[rng.choice(len(cells), 80, replace=False)]
    ds = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(os.path.join(folder, "points.shp"))
    layer = ds.CreateLayer("points", srs(), ogr.wkbPoint)
    layer.CreateField(ogr.FieldDefn("PID", ogr.OFTInteger))
    value = ogr.FieldDefn("VAL", ogr.OFTReal)
    value.SetWidth(19)
    value.SetPrecision(8)
    layer.CreateField(value)
    layer.CreateField(ogr.FieldDefn("Zone", ogr.OFTString))
    samples = []
    for i, (r, c) in enumerate(picked):
        # Inside the cell, off its centre, so the four-cell interpolation has work.
        px = ORIGIN[0] + (c + 0.25 + 0.5 * rng.random()) * CELL
        py = ORIGIN[1] - (r + 0.25 + 0.5 * rng.random()) * CELL
        f = ogr.Feature(layer.GetLayerDefn())
        f.SetField("PID", i + 1)
        f.SetField("VAL", -1.0)
        f.SetField("Zone", "north" if r < rows // 2 else "south")
        f.SetGeometry(ogr.CreateGeometryFromWkt(f"POINT ({px!r} {py!r})"))
        layer.CreateFeature(f)
        samples.append((float(real[r, c]), relief[r, c]))
    ds = None
    s = np.array(samples)
    write_dbf(os.path.join(folder, "means.dbf"), ["MEANS"], [[v] for v in s.mean(axis=0)])
    write_dbf(os.path.join(folder, "cov.dbf"), ["dem_real", "relief"], np.cov(s, rowvar=False).tolist())

    rows, cols = 300, 400
    d2 = rng.chisquare(3, size=(rows, cols)) * 2.5
    d2[rng.random((rows, cols)) < 0.02] = -9999.0
    d2[0, 0] = 0.0
    write_float(os.path.join(folder, "d2.tif"), d2, ["TILED=YES", "COMPRESS=DEFLATE"], nodata=-9999.0)


def export_inputs(folder):
    run("/usr/bin/python3", os.path.join(HERE, "peer_export_r_inputs.py"), folder, "256")
    x0, y1, span = 500000.0, 4100000.0, 256 * CELL
    strips = []
    for k in range(4):
        a, b = x0 + k * span / 4, x0 + (k + 1) * span / 4
        strips.append(([(a, y1), (b, y1), (b, y1 - span), (a, y1 - span)], {"clay": 12.5 + 7.25 * k}))
    polygons(os.path.join(folder, "soils.shp"), [("clay", ogr.OFTReal)], strips)
    clip = [([(x0 + 15 * CELL, y1 - 10 * CELL), (x0 + 120 * CELL, y1 - 10 * CELL),
              (x0 + 120 * CELL, y1 - 200 * CELL), (x0 + 15 * CELL, y1 - 200 * CELL)], {"Block": 1}),
            ([(x0 + 150 * CELL, y1 - 50.5 * CELL), (x0 + 250 * CELL, y1 - 80 * CELL),
              (x0 + 200 * CELL, y1 - 240 * CELL)], {"Block": 2})]
    polygons(os.path.join(folder, "clip.shp"), [("Block", ogr.OFTInteger)], clip)


def land_facets(folder, real):
    """The classes, the table the export would write and R's four files."""
    os.makedirs(folder, exist_ok=True)
    relief = gdal.Open(os.path.join(os.path.dirname(folder), "relief.tif")).ReadAsArray().astype(np.float64)
    valid = real != -9999.0
    low, high = np.quantile(real[valid], [1 / 3, 2 / 3])
    classes = np.where(real < low, 3, np.where(real < high, 2, 1)).astype(np.int32)
    classes[~valid] = -1
    rows, cols = real.shape
    ds = gdal.GetDriverByName("GTiff").Create(os.path.join(folder, "lf_classes.tif"), cols, rows, 1, gdal.GDT_Int32,
                                              ["TILED=YES"])
    ds.SetGeoTransform(geotransform())
    ds.SetProjection(srs().ExportToWkt())
    band = ds.GetRasterBand(1)
    band.SetNoDataValue(-1)
    band.WriteArray(classes)
    set_class_table(band, classes, ["Ridges", "Slopes", "Valleys"])
    ds = None

    keep = (classes == 2) & (relief != -9999.0)
    table = os.path.join(folder, "FuzzyData_Class2.csv")
    with open(table, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["dem_real", "relief"])
        for a, b in zip(real.astype(np.float64)[keep], relief[keep]):
            w.writerow(["%.8f" % a, "%.8f" % b])
    have_r = shutil.which("Rscript") and subprocess.run(
        ["Rscript", "-e", "library(e1071)"], capture_output=True).returncode == 0
    if have_r:
        run("Rscript", "--vanilla", os.path.join(REPO, "scripts", "r", "cluster_for_import.R"), table, "3", "2",
            os.path.join(folder, "r"))
    else:
        print("tool_outputs_inputs.py: Rscript or e1071 missing: no lf/r/ (its runs are skipped)", file=sys.stderr)


def small(folder):
    real = dems(folder)
    mahalanobis(folder, real)
    run("/usr/bin/python3", os.path.join(HERE, "make_bench_classes.py"), os.path.join(folder, "classes.tif"), "512")
    export_inputs(os.path.join(folder, "export"))
    land_facets(os.path.join(folder, "lf"), real)
    run("/usr/bin/python3", os.path.join(HERE, "peer_land_facet.py"), "inputs", os.path.join(folder, "lf8"), "256")
    subprocess.run(["/usr/bin/python3", os.path.join(HERE, "peer_termini_inputs.py"), os.path.join(folder, "termini"),
                    "512", "1", "smooth"], check=True, stdout=subprocess.DEVNULL)


def big(folder):
    os.makedirs(folder, exist_ok=True)
    run("bash", os.path.join(HERE, "make_bench_dem.sh"), os.path.join(folder, "dem_4096.tif"), "4096")
    run("/usr/bin/python3", os.path.join(HERE, "make_bench_classes.py"), os.path.join(folder, "classes_4096.tif"),
        "4096")


def main(argv):
    if len(argv) != 3 or argv[2] not in ("small", "big"):
        sys.exit(__doc__)
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    (small if argv[2] == "small" else big)(folder)


if __name__ == "__main__":
    main(sys.argv)
