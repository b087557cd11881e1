#!/usr/bin/python3
"""Inputs of the land-facet benchmark, and its NumPy peer classification.

usage: peer_land_facet.py inputs FOLDER SIZE
       peer_land_facet.py classify FOLDER OUT.tif
       peer_land_facet.py compare FOLDER OUT.tif GRID

inputs writes classes.tif (Int32 categories 1..3 on a SIZE x SIZE grid of 30 m
cells, with a raster attribute table Value, Count, Name), six Float32 rasters
v1.tif .. v6.tif on its grid, and the R results of a classification of
category 2 into 8 clusters with 1,000 evaluation points (Centroids.csv,
BinWidths.csv, Params.csv, EvalPoints.csv in write.csv's form) and phi.txt.

classify is the peer: the same rule vectorised over whole arrays (squared
distances of the standardised cells to the centroids, u ~ d^(-1/(phi-1)), the
bins found by a Chebyshev k-d tree query of the cells scaled by the bin
widths), written as a 16-bit GeoTIFF. compare counts the cells where the GRID
differs from it.
"""
import csv
import os
import sys

import numpy as np
from osgeo import gdal, osr
from scipy.spatial import cKDTree

from bench_tables import set_class_table

gdal.UseExceptions()
K, N, E, PHI, THRESHOLD = 8, 6, 1000, 1.6, 0.8


def inputs(folder, size):
    os.makedirs(folder, exist_ok=True)
    rng = np.random.default_rng(4096)
    sr = osr.SpatialReference()
    sr.ImportFromEPSG(26912)
    gt = (500000.0, 30.0, 0, 4200000.0, 0, -30.0)
    drv = gdal.GetDriverByName("GTiff")
    opts = ["TILED=YES"]
    classes = rng.integers(1, 4, size=(size, size)).astype(np.int32)
    ds = drv.Create(os.path.join(folder, "classes.tif"), size, size, 1, gdal.GDT_Int32, opts)
    ds.SetGeoTransform(gt)
    ds.SetProjection(sr.ExportToWkt())
    band = ds.GetRasterBand(1)
    band.SetNoDataValue(-1)
    band.WriteArray(classes)
    set_class_table(band, classes, ["Ridges", "Slopes", "Valleys"])
    ds = None
    means = rng.uniform(10, 1000, N)
    sds = rng.uniform(1, 100, N)
    samples = []
    for j in range(N):
        a = (means[j] + sds[j] * rng.standard_normal((size, size))).astype(np.float32)
        ds = drv.Create(os.path.join(folder, "v%d.tif" % (j + 1)), size, size, 1, gdal.GDT_Float32, opts)
        ds.SetGeoTransform(gt)
        ds.SetProjection(sr.ExportToWkt())
        ds.GetRasterBand(1).SetNoDataValue(-9999)
        ds.GetRasterBand(1).WriteArray(a)
        ds = None
        samples.append(a.ravel()[:: max(1, size * size // 20000)])
    names = ["v%d" % (j + 1) for j in range(N)]
    centroids = rng.standard_normal((K, N))
    widths = sds * 0.9
    sample = np.stack(samples, axis=1)
    evals = sample[rng.choice(len(sample), E, replace=False)]

    def write(name, header, rows):
        with open(os.path.join(folder, name), "w", newline="") as f:
            w = csv.writer(f, quoting=csv.QUOTE_NONNUMERIC)
            w.writerow(header)
            for r in rows:
                w.writerow(r)

    write("Centroids.csv", names, centroids.tolist())
    write("BinWidths.csv", names, [widths.tolist()])
    write("Params.csv", [""] + names, [["mean"] + means.tolist(), ["sd"] + sds.tolist()])
    write("EvalPoints.csv", names, evals.astype(np.float64).tolist())
    with open(os.path.join(folder, "phi.txt"), "w") as f:
        f.write("%s\n" % PHI)


def read_r(folder, name, index_column=False):
    with open(os.path.join(folder, name), newline="") as f:
        rows = list(csv.reader(f))[1:]
    return np.array([[float(v) for v in (r[1:] if index_column else r)] for r in rows])


def classify(folder, out):
    t = gdal.Open(os.path.join(folder, "classes.tif"))
    classes = t.GetRasterBand(1).ReadAsArray()
    sets = [gdal.Open(os.path.join(folder, "v%d.tif" % (j + 1))) for j in range(N)]
    x = np.stack([ds.GetRasterBand(1).ReadAsArray() for ds in sets], axis=-1).astype(np.float64)
    centroids = read_r(folder, "Centroids.csv")
    widths = read_r(folder, "BinWidths.csv")[0]
    params = read_r(folder, "Params.csv", True)
    evals = read_r(folder, "EvalPoints.csv")
    valid = (classes == 2) & (x != -9999).all(axis=-1)
    cells = x[valid]
    z = (cells - params[0]) / params[1]
    d = np.zeros((len(cells), K))
    for k in range(K):
        d[:, k] = ((z - centroids[k]) ** 2).sum(axis=1)
    u = (d.min(axis=1, keepdims=True) / d) ** (1.0 / (PHI - 1.0))
    m = u / u.sum(axis=1, keepdims=True)
    top = np.sort(m, axis=1)
    ci = top[:, -2] / top[:, -1]
    tree = cKDTree(evals / widths)
    dist, _ = tree.query(cells / widths, k=1, p=np.inf, distance_upper_bound=1.0 + 1e-12)
    in_bins = np.isfinite(dist)
    result = np.full(classes.shape, -9999, np.int16)
    result[valid] = np.where(in_bins & (ci <= THRESHOLD), np.argmax(m, axis=1) + 1, -9999)
    ds = gdal.GetDriverByName("GTiff").Create(out, t.RasterXSize, t.RasterYSize, 1, gdal.GDT_Int16, ["TILED=YES"])
    ds.SetGeoTransform(t.GetGeoTransform())
    ds.SetProjection(t.GetProjection())
    ds.GetRasterBand(1).SetNoDataValue(-9999)
    ds.GetRasterBand(1).WriteArray(result)
    ds = None


def compare(folder, peer, grid):
    pa, gr = gdal.Open(peer), gdal.Open(grid)
    a = pa.GetRasterBand(1).ReadAsArray().astype(np.int64)
    g = gr.GetRasterBand(1)
    b = g.ReadAsArray().astype(np.int64)
    b[b == g.GetNoDataValue()] = -9999
    print("%d cells differ, %d classified" % (int((a != b).sum()), int((a != -9999).sum())))


if __name__ == "__main__":
    cmd = sys.argv[1]
    if cmd == "inputs":
        inputs(sys.argv[2], int(sys.argv[3]))
    elif cmd == "classify":
        classify(sys.argv[2], sys.argv[3])
    else:
        compare(sys.argv[2], sys.argv[3], sys.argv[4])
