#!/usr/bin/python3
"""Checks a land-facet raster and its cell table against a NumPy classification.

usage: landfacet_reference.py FOLDER RFOLDER CATEGORY PHI THRESHOLD GRID [TABLE] -- VAR...

FOLDER holds the template classes.tif and the variables; each VAR is
"file.tif:band" or "file.shp:field", in the order of the R files. The
variables are brought onto the template's grid independently of the program:
gdalwarp -r near for a raster on another grid or spatial reference,
gdal_rasterize (cell centres, the last feature winning) for polygons. RFOLDER
holds Centroids.csv, BinWidths.csv, Params.csv and EvalPoints.csv as R's
write.csv writes them. The membership rule is e1071's: squared distances to
the centroids of the standardised cell, u ~ d^(-1/(phi-1)).

The GRID must hold the first cluster of every cell of the category with data in
every band that lies in some evaluation bin and has a confusion index of at
most THRESHOLD, and NoData elsewhere; where the two best memberships tie, either
cluster passes. TABLE (.csv or .dbf) must hold one row per such cell with data,
in raster order, under the column names of its form, memberships within 6e-9
of NumPy's, and Outlier "TRUE" exactly for the cells outside every bin. Prints
"ok ..." or the differences and exits 1.
"""
import csv
import os
import sys

import numpy as np
from osgeo import gdal, ogr

gdal.UseExceptions()
ogr.UseExceptions()


def read_r(folder, name, index_column=False):
    with open(os.path.join(folder, name), newline="") as f:
        rows = list(csv.reader(f))
    body = rows[1:]
    if index_column:
        body = [r[1:] for r in body]
    return np.array([[float(v) for v in r] for r in body])


def aligned(folder, spec, template):
    gt, cols, rows, wkt = template.GetGeoTransform(), template.RasterXSize, template.RasterYSize, template.GetProjection()
    bounds = (gt[0], gt[3] + rows * gt[5], gt[0] + cols * gt[1], gt[3])
    path, what = spec.split(":")
    full = os.path.join(folder, path)
    if path.endswith(".shp"):
        ds = gdal.GetDriverByName("MEM").Create("", cols, rows, 1, gdal.GDT_Float64)
        ds.SetGeoTransform(gt)
        ds.SetProjection(wkt)
        ds.GetRasterBand(1).Fill(np.nan)
        gdal.Rasterize(ds, full, attribute=what)
        a = ds.GetRasterBand(1).ReadAsArray()
        return a, ~np.isnan(a)
    band = gdal.Translate("", full, format="VRT", bandList=[int(what)])
    ds = gdal.Warp("", band, format="MEM", outputBounds=bounds, width=cols, height=rows, dstSRS=wkt,
                   resampleAlg="near", dstNodata=np.nan, outputType=gdal.GDT_Float64)
    a = ds.GetRasterBand(1).ReadAsArray()
    return a, ~np.isnan(a)


def classify(args):
    folder, rfolder, category, phi, threshold = args[0], args[1], float(args[2]), float(args[3]), float(args[4])
    template = gdal.Open(os.path.join(folder, "classes.tif"))
    tband = template.GetRasterBand(1)
    t = tband.ReadAsArray().astype(np.float64)
    valid = t == category
    if tband.GetNoDataValue() is not None:
        valid &= t != tband.GetNoDataValue()
    layers = []
    for spec in args[args.index("--") + 1:]:
        a, ok = aligned(folder, spec, template)
        layers.append(a)
        valid &= ok
    centroids = read_r(rfolder, "Centroids.csv")
    widths = read_r(rfolder, "BinWidths.csv")[0]
    params = read_r(rfolder, "Params.csv", True)
    evals = read_r(rfolder, "EvalPoints.csv")
    x = np.stack([a[valid] for a in layers], axis=1)
    z = (x - params[0]) / params[1]
    d = ((z[:, None, :] - centroids[None, :, :]) ** 2).sum(axis=2)
    u = (d.min(axis=1)[:, None] / d) ** (1.0 / (phi - 1.0))
    m = u / u.sum(axis=1, keepdims=True)
    order = np.sort(m, axis=1)
    ci = order[:, -2] / order[:, -1]
    lower, upper = evals - widths, evals + widths
    in_bins = ((x[:, None, :] >= lower[None]) & (x[:, None, :] <= upper[None])).all(axis=2).any(axis=1)
    gt = template.GetGeoTransform()
    rr, cc = np.nonzero(valid)
    xs = gt[0] + (cc + 0.5) * gt[1]
    ys = gt[3] + (rr + 0.5) * gt[5]
    return template, valid, t[valid], x, m, ci, in_bins, xs, ys, threshold


def read_table(path):
    if path.endswith(".csv"):
        with open(path, newline="") as f:
            rows = list(csv.reader(f))
        return rows[0], rows[1:]
    ds = ogr.Open(path)
    layer = ds.GetLayer(0)
    d = layer.GetLayerDefn()
    names = [d.GetFieldDefn(i).GetName() for i in range(d.GetFieldCount())]
    return names, [[f.GetField(i) for i in range(len(names))] for f in layer]


def column_names(folder, specs, k, dbase):
    """The columns of the cell table: the template's value under its layer's
    name, each variable under its layer's name (a band of a multi-band raster
    as name_B<band>), then the coordinates and the results; a dBASE table puts
    the coordinates first and names the memberships without the underscore."""
    variables = []
    for spec in specs:
        path, what = spec.split(":")
        name = os.path.splitext(path)[0]
        if not path.endswith(".shp") and gdal.Open(os.path.join(folder, path)).RasterCount > 1:
            name += "_B" + what
        variables.append(name)
    results = ["First_Clst", "Secnd_Clst", "Conf_Index", "Outlier"]
    if dbase:
        return ["X_Coord", "Y_Coord", "classes"] + variables + ["Cluster%d" % (j + 1) for j in range(k)] + results
    return ["classes"] + variables + ["X_Coord", "Y_Coord"] + ["Cluster_%d" % (j + 1) for j in range(k)] + results


def main(args):
    template, valid, tv, x, m, ci, in_bins, xs, ys, threshold = classify(args)
    errors = []
    grid = gdal.Open(args[5])
    g = grid.GetRasterBand(1)
    if grid.GetGeoTransform() != template.GetGeoTransform():
        errors.append("grid %s is not the template's %s" % (grid.GetGeoTransform(), template.GetGeoTransform()))
    out = g.ReadAsArray().astype(np.float64)
    nodata = g.GetNoDataValue()
    expected = np.full(out.shape, np.nan)
    best = np.argmax(m, axis=1)
    cls = np.where(in_bins & (ci <= threshold), best + 1, np.nan)
    expected[valid] = cls
    got = np.where(out == nodata, np.nan, out)
    for r, c in zip(*np.nonzero(~((got == expected) | (np.isnan(got) & np.isnan(expected))))):
        k = np.flatnonzero((np.nonzero(valid)[0] == r) & (np.nonzero(valid)[1] == c))
        tie = k.size and ci[k[0]] == 1 and not np.isnan(got[r, c]) and m[k[0], int(got[r, c]) - 1] == m[k[0]].max()
        if not tie:
            errors.append("cell (%d, %d): %s, expected %s" % (r, c, got[r, c], expected[r, c]))
    classified = int(np.count_nonzero(~np.isnan(expected)))
    table = args[6] if len(args) > 6 and args[6] != "--" else None
    if table:
        names, rows = read_table(table)
        dbase = table.endswith(".dbf")
        expected_names = column_names(args[0], args[args.index("--") + 1:], m.shape[1], dbase)
        if names != expected_names:
            errors.append("columns %s, expected %s" % (names, expected_names))
        if len(rows) != len(tv):
            errors.append("%d table rows, expected %d" % (len(rows), len(tv)))
        n = x.shape[1]
        k = m.shape[1]
        for i, row in enumerate(rows[: len(tv)]):
            if dbase:
                coords, values, rest = row[0:2], row[2:3 + n], row[3 + n:]
            else:
                values, coords, rest = row[0:1 + n], row[1 + n:3 + n], row[3 + n:]
            values = [float(v) for v in values]
            coords = [float(v) for v in coords]
            if abs(values[0] - tv[i]) > 6e-9 or max(abs(np.array(values[1:]) - x[i])) > 6e-9 * max(1, abs(x[i]).max()):
                errors.append("row %d values %s, expected %s %s" % (i, values, tv[i], x[i]))
            if abs(coords[0] - xs[i]) > 6e-9 or abs(coords[1] - ys[i]) > 6e-9:
                errors.append("row %d at %s, expected %s, %s" % (i, coords, xs[i], ys[i]))
            memberships = np.array([float(v) for v in rest[:k]])
            if abs(memberships - m[i]).max() > 6e-9:
                errors.append("row %d memberships %s, expected %s" % (i, memberships, m[i]))
            if abs(float(rest[k + 2]) - ci[i]) > 6e-9:
                errors.append("row %d confusion %s, expected %s" % (i, rest[k + 2], ci[i]))
            if int(float(rest[k])) != best[i] + 1 and ci[i] != 1:
                errors.append("row %d first cluster %s, expected %d" % (i, rest[k], best[i] + 1))
            if rest[k + 3] != ("FALSE" if in_bins[i] else "TRUE"):
                errors.append("row %d Outlier %s, expected inside bins = %s" % (i, rest[k + 3], in_bins[i]))
    if errors:
        print("\n".join(errors[:20]))
        return 1
    print("ok %d classified of %d valid, %d outside the bins" % (classified, len(tv), int(np.count_nonzero(~in_bins))))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
