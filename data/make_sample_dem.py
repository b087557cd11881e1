#!/usr/bin/python3
"""Writes a deterministic synthetic DEM as a float32 GeoTIFF.

The surface has ridges, valleys, a plateau (flat patch) and a few hills, so TPI
and slope-position classes show every class; a block of cells near one corner
and a small lake are NoData. No random numbers: the same size gives the same
file byte for byte.

    make_sample_dem.py OUT.tif [--size COLS ROWS] [--cell 30]
"""
import argparse

import numpy as np
from osgeo import gdal, osr


def surface(cols, rows, cell):
    x = (np.arange(cols) + 0.5) * cell
    y = (np.arange(rows) + 0.5) * cell
    xx, yy = np.meshgrid(x, y)
    span = max(cols, rows) * cell
    u, v = xx / span, yy / span
    z = 1500.0 + 400.0 * u + 150.0 * v
    z += 120.0 * np.sin(2 * np.pi * 2.3 * u) * np.cos(2 * np.pi * 1.7 * v)
    z += 60.0 * np.sin(2 * np.pi * 5.1 * (u + 0.3 * v))
    for cx, cy, h, r in [(0.3, 0.35, 180.0, 0.08), (0.7, 0.6, 220.0, 0.1), (0.55, 0.2, -150.0, 0.07)]:
        z += h * np.exp(-((u - cx) ** 2 + (v - cy) ** 2) / (2 * r * r))
    # A flat plateau: equal values over a patch, where standard deviations are 0.
    plateau = (u > 0.12) & (u < 0.2) & (v > 0.7) & (v < 0.78)
    z[plateau] = 1800.0
    z = z.astype(np.float32)
    nodata = np.zeros_like(z, dtype=bool)
    nodata[: rows // 12, : cols // 10] = True
    lake = ((u - 0.8) ** 2 + (v - 0.25) ** 2) < 0.03 ** 2
    nodata |= lake
    z[nodata] = -9999.0
    return z


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("out")
    p.add_argument("--size", nargs=2, type=int, default=[320, 240], metavar=("COLS", "ROWS"))
    p.add_argument("--cell", type=float, default=30.0)
    a = p.parse_args()
    cols, rows = a.size
    z = surface(cols, rows, a.cell)
    opts = ["COMPRESS=DEFLATE", "PREDICTOR=3", "TILED=YES"] if cols * rows > 1_000_000 else ["COMPRESS=DEFLATE", "PREDICTOR=3"]
    ds = gdal.GetDriverByName("GTiff").Create(a.out, cols, rows, 1, gdal.GDT_Float32, opts)
    # NAD83 / UTM zone 12N, origin on a whole 30 m grid line.
    ds.SetGeoTransform((420000.0, a.cell, 0.0, 3870000.0, 0.0, -a.cell))
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(26912)
    ds.SetProjection(srs.ExportToWkt())
    band = ds.GetRasterBand(1)
    band.SetNoDataValue(-9999.0)
    band.WriteArray(z)
    band.FlushCache()
    ds = None


if __name__ == "__main__":
    main()
