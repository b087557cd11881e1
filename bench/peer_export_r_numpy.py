#!/usr/bin/python3
"""The peer of the comma-delimited export: the same tables as a NumPy user
writes them (every layer on the template's grid already).

usage: peer_export_r_numpy.py INPUTS OUT
"""
import os
import sys

import numpy as np
from osgeo import gdal

gdal.UseExceptions()


def read(path):
    ds = gdal.Open(path)
    band = ds.GetRasterBand(1)
    return band.ReadAsArray(), band.GetNoDataValue()


def main(inputs, out):
    classes, class_nodata = read(os.path.join(inputs, "classes.tif"))
    names = ("elev", "slope", "wet")
    layers = [read(os.path.join(inputs, n + ".tif")) for n in names]
    valid = classes != class_nodata
    for a, nodata in layers:
        valid &= a != nodata
    for v in np.unique(classes[valid]):
        keep = valid & (classes == v)
        table = np.column_stack([a[keep].astype(np.float64) for a, _ in layers])
        with open(os.path.join(out, "FuzzyData_Class%d.csv" % v), "w", newline="") as f:
            np.savetxt(f, table, fmt="%.8f", delimiter=",", newline="\r\n", header=",".join(names), comments="")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
