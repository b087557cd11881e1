#!/usr/bin/env python3
"""Independent references for the density, Shannon and invert rasters.

usage: raster_tools_reference.py CASE [-- CASE ...], each CASE one of
       density INPUT OUTPUT RADIUS STRICT TARGETS
       shannon INPUT OUTPUT RADIUS STRICT
       invert  INPUT OUTPUT CONSTANT

STRICT is 0 or 1, TARGETS a comma-separated list of raster values. The
output, read back through GDAL, is compared with SciPy/NumPy on the input:
density within 1e-6, Shannon within 2e-6, invert exactly. Prints one line and
exits 1 when any case does not match.
"""

import sys

import numpy as np
from osgeo import gdal
from scipy import ndimage

NODATA = -9999.0


def read(path):
    ds = gdal.Open(path)
    band = ds.GetRasterBand(1)
    values = band.ReadAsArray()
    valid = band.GetMaskBand().ReadAsArray() != 0
    if np.issubdtype(values.dtype, np.floating):
        valid &= ~np.isnan(values)
    grid = (ds.GetGeoTransform(), ds.RasterXSize, ds.RasterYSize)
    return values, valid, grid


def circle(radius):
    j, i = np.mgrid[-radius:radius + 1, -radius:radius + 1]
    return (i * i + j * j <= radius * radius).astype(np.float64)


def window_sum(indicator, footprint):
    # Counts are whole numbers: rint removes the summation's rounding.
    return np.rint(ndimage.correlate(indicator.astype(np.float64), footprint, mode="constant", cval=0.0))


def strict_block(valid, radius):
    invalid = (~valid).astype(np.uint8)
    return ndimage.maximum_filter(invalid, size=2 * radius + 1, mode="constant", cval=1) > 0


def density(values, valid, radius, strict, targets):
    fp = circle(radius)
    match = valid & np.isin(values.astype(np.float64), targets)
    counted = valid if strict else np.ones_like(valid)
    m = window_sum(match, fp)
    c = window_sum(counted, fp)
    with np.errstate(invalid="ignore", divide="ignore"):
        d = np.where(c > 0, np.round(m / np.where(c > 0, c, 1), 5), 0.0)
    d = d.astype(np.float32)
    if strict:
        d[strict_block(valid, radius)] = NODATA
    return d


def shannon(values, valid, radius, strict):
    fp = circle(radius)
    classes = np.unique(values[valid])
    counts = [window_sum(valid & (values == k), fp) for k in classes]
    n = np.sum(counts, axis=0) if counts else np.zeros(values.shape)
    h = np.zeros(values.shape)
    for nk in counts:
        with np.errstate(invalid="ignore", divide="ignore"):
            p = np.where(n > 0, nk / np.where(n > 0, n, 1), 0.0)
            h -= np.where(p > 0, p * np.log(np.where(p > 0, p, 1)), 0.0)
    h = h.astype(np.float32)
    if strict:
        h[strict_block(valid, radius)] = NODATA
    return h


def invert(values, valid, constant):
    total = values.astype(np.float64) + constant
    ok = valid & (total != 0)
    with np.errstate(divide="ignore"):
        r = np.where(ok, 1.0 / np.where(ok, total, 1.0), NODATA)
    r[np.abs(r) > np.finfo(np.float32).max] = NODATA
    return r.astype(np.float32)


def check(argv):
    mode, source, output = argv[0], argv[1], argv[2]
    values, valid, grid_in = read(source)
    # The tools read a floating-point band's cells as 32-bit floats and an
    # integer band's exactly.
    if np.issubdtype(values.dtype, np.floating):
        values = values.astype(np.float32)
    else:
        values = values.astype(np.float64)
    got, got_valid, grid_out = read(output)
    got = np.where(got_valid, got, NODATA).astype(np.float32)
    if grid_in != grid_out:
        print("grid differs: %s against %s" % (grid_out, grid_in))
        return 1
    if mode == "density":
        targets = [float(t) for t in argv[5].split(",")]
        want, tolerance = density(values, valid, int(argv[3]), argv[4] == "1", targets), 1e-6
    elif mode == "shannon":
        want, tolerance = shannon(values, valid, int(argv[3]), argv[4] == "1"), 2e-6
    else:
        want, tolerance = invert(values, valid, float(argv[3])), 0.0
    nodata_differs = int(np.count_nonzero((want == NODATA) != (got == NODATA)))
    both = (want != NODATA) & (got != NODATA)
    worst = float(np.max(np.abs(want[both].astype(np.float64) - got[both]))) if both.any() else 0.0
    cells = want.size
    print("%s %s: %d cells, %d NoData cells, worst difference %.3g, NoData mismatches %d" %
          (mode, output, cells, int(np.count_nonzero(want == NODATA)), worst, nodata_differs))
    return 0 if nodata_differs == 0 and worst <= tolerance else 1


def main(argv):
    cases, case = [], []
    for arg in argv[1:]:
        if arg == "--":
            cases.append(case)
            case = []
        else:
            case.append(arg)
    cases.append(case)
    return max(check(c) for c in cases)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
