"""Independent check of a slope-position class raster.

Usage: slope_class_reference.py DEM CLASSES PARAMETERS_JSON [CLASSES PARAMETERS_JSON]...

The DEM's TPI is computed by brute force (elevation minus the mean of the
valid cells of a circle, cells outside the raster left out), its slope by
Horn's method in degrees (a missing neighbour takes the centre's value), and
the classes by the slope-position class tree. Prints one JSON object per
class raster, one a line, that compares them with the raster written by the
tool (several rasters of one DEM share one start of Python and NumPy).
"""
import json
import sys

import numpy as np
from osgeo import gdal, osr

gdal.UseExceptions()


def shifted(a, dj, di, fill):
    """a moved so that out[r, c] = a[r + dj, c + di] (fill outside)."""
    rows, cols = a.shape
    out = np.full(a.shape, fill, dtype=a.dtype)
    r0, r1 = max(0, -dj), min(rows, rows - dj)
    c0, c1 = max(0, -di), min(cols, cols - di)
    if r0 < r1 and c0 < c1:
        out[r0:r1, c0:c1] = a[r0 + dj:r1 + dj, c0 + di:c1 + di]
    return out


def tpi_of(z, valid, cx, cy, radius):
    total = np.zeros(z.shape)
    count = np.zeros(z.shape)
    zv = np.where(valid, z, 0.0)
    for dj in range(-int(radius // cy) - 1, int(radius // cy) + 2):
        for di in range(-int(radius // cx) - 1, int(radius // cx) + 2):
            if np.hypot(di * cx, dj * cy) > radius:
                continue
            total += shifted(zv, dj, di, 0.0)
            count += shifted(valid, dj, di, False)
    with np.errstate(invalid="ignore", divide="ignore"):
        return np.where(valid, z - total / count, np.nan)


def slope_of(z, valid, cx, cy):
    def at(dj, di):
        inside = shifted(valid, dj, di, False)
        return np.where(inside, shifted(z, dj, di, 0.0), z)

    a, b, c = at(-1, -1), at(-1, 0), at(-1, 1)
    d, f = at(0, -1), at(0, 1)
    g, h, i = at(1, -1), at(1, 0), at(1, 1)
    dzdx = ((c + 2 * f + i) - (a + 2 * d + g)) / (8 * cx)
    dzdy = ((g + 2 * h + i) - (a + 2 * b + c)) / (8 * cy)
    return np.where(valid, np.degrees(np.arctan(np.hypot(dzdx, dzdy))), np.nan)


def classes_of(tpi, slope, breaks, s):
    if len(breaks) == 2:
        a, b = breaks
        return np.select([tpi <= a, (tpi <= b) & (slope <= s), tpi <= b], [1, 2, 3], 4)
    a, b, c, d = breaks
    return np.select([tpi <= a, tpi <= b, (tpi <= c) & (slope <= s), tpi <= c, tpi <= d], [1, 2, 3, 4, 5], 6)


def main():
    dem_path, pairs = sys.argv[1], sys.argv[2:]
    for i in range(0, len(pairs), 2):
        print(json.dumps(check(dem_path, pairs[i], json.loads(pairs[i + 1]))))


def check(dem_path, classes_path, parameters):
    dem = gdal.Open(dem_path)
    band = dem.GetRasterBand(1)
    z = band.ReadAsArray().astype(np.float64)
    nodata = band.GetNoDataValue()
    valid = np.isfinite(z) & (z != nodata if nodata is not None else True)
    gt = dem.GetGeoTransform()
    cx, cy = gt[1], -gt[5]
    tpi = tpi_of(z, valid, cx, cy, parameters["radius"])
    slope = slope_of(z, valid, cx, cy)
    breaks, s = parameters["tpi"], parameters["slope"]
    expected = classes_of(tpi, slope, breaks, s)
    # Float32 surfaces compared with float32 thresholds: cells this close to
    # a threshold may fall either way.
    near = np.zeros(z.shape, dtype=bool)
    for t in breaks:
        near |= np.abs(tpi - t) < 1e-3 * max(1.0, abs(t))
    near |= np.abs(slope - s) < 1e-3 * max(1.0, abs(s))

    out = gdal.Open(classes_path)
    ob = out.GetRasterBand(1)
    cells = ob.ReadAsArray()
    has_data = ob.GetMaskBand().ReadAsArray() != 0
    checked = valid & ~near
    result = {
        "cells": int(valid.sum()),
        "near": int((valid & near).sum()),
        "nodata_differs": int((valid != has_data).sum()),
        "mismatches": int((checked & (cells != expected)).sum()),
        "integer": gdal.GetDataTypeName(ob.DataType).startswith(("Byte", "Int", "UInt")),
        "classes_seen": sorted(int(v) for v in np.unique(expected[checked])),
        "same_grid": out.RasterXSize == dem.RasterXSize
        and out.RasterYSize == dem.RasterYSize
        and np.allclose(out.GetGeoTransform(), gt, rtol=0, atol=1e-9)
        and osr.SpatialReference(out.GetProjection()).IsSame(osr.SpatialReference(dem.GetProjection())) == 1,
    }
    counts = {int(v): int(((cells == v) & has_data).sum()) for v in np.unique(cells[has_data])}
    rat = ob.GetDefaultRAT()
    table = {}
    if rat is not None:
        columns = {rat.GetNameOfCol(k).lower(): k for k in range(rat.GetColumnCount())}
        # The cell counts: "Count", or "Histogram" in an IMAGINE file.
        count = next(k for k in range(rat.GetColumnCount()) if rat.GetUsageOfCol(k) == gdal.GFU_PixelCount)
        for row in range(rat.GetRowCount()):
            value = rat.GetValueAsInt(row, columns["value"])
            table[str(value)] = [rat.GetValueAsInt(row, count), rat.GetValueAsString(row, columns["class_name"])]
    result["table"] = table
    result["counts"] = {str(k): v for k, v in counts.items()}
    return result


main()
