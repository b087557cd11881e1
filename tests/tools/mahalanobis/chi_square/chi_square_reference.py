#!/usr/bin/env python3
"""Checks chi-square p-value rasters written by quarnel-host against SciPy.

usage: chi_square_reference.py INPUT OUTPUT DF [INPUT OUTPUT DF ...]

For each triple: OUTPUT must lie on INPUT's grid (size, geotransform,
spatial reference), hold 32-bit floats with NoData -9999 (a grid: its own
sentinel), be NoData exactly
where INPUT has no data, is NaN or is negative, and elsewhere hold
scipy.stats.chi2.sf(x, DF): relative 1e-5 where p >= 1e-30, absolute 1e-37
below. Exit status 1 with one line per fault.
"""

import sys

import numpy as np
from osgeo import gdal, osr
from scipy.stats import chi2

gdal.UseExceptions()


def check(input_path, output_path, df, faults):
    src = gdal.Open(input_path)
    out = gdal.Open(output_path)
    name = "%s (df %d)" % (output_path, df)
    if (out.RasterXSize, out.RasterYSize) != (src.RasterXSize, src.RasterYSize):
        faults.append("%s: size %dx%d" % (name, out.RasterXSize, out.RasterYSize))
        return
    if not np.allclose(out.GetGeoTransform(), src.GetGeoTransform(), rtol=0, atol=1e-9):
        faults.append("%s: geotransform %s, input %s" % (name, out.GetGeoTransform(), src.GetGeoTransform()))
    a, b = osr.SpatialReference(), osr.SpatialReference()
    a.ImportFromWkt(out.GetProjection())
    b.ImportFromWkt(src.GetProjection())
    if not a.IsSame(b):
        faults.append("%s: another spatial reference" % name)
    band = out.GetRasterBand(1)
    if band.DataType != gdal.GDT_Float32:
        faults.append("%s: cell type %s" % (name, gdal.GetDataTypeName(band.DataType)))
    # An Arc/Info grid stores NoData as its own float sentinel.
    grid = out.GetDriver().ShortName == "AIG"
    if not grid and band.GetNoDataValue() != -9999:
        faults.append("%s: NoData %s" % (name, band.GetNoDataValue()))

    sband = src.GetRasterBand(1)
    x = sband.ReadAsArray().astype(np.float64)
    valid = sband.GetMaskBand().ReadAsArray() > 0
    nodata = sband.GetNoDataValue()
    if nodata is not None:
        valid &= x != nodata
    with np.errstate(invalid="ignore"):
        valid &= ~np.isnan(x) & (x >= 0)
    p = band.ReadAsArray().astype(np.float64)
    no_p = band.GetMaskBand().ReadAsArray() == 0
    if not grid:
        no_p |= p == -9999
    expected = np.where(valid, chi2.sf(np.where(valid, x, 0), df), -9999.0)

    wrong_nodata = no_p != ~valid
    if wrong_nodata.any():
        r, c = np.argwhere(wrong_nodata)[0]
        faults.append("%s: %d cells NoData where they should not be or the other way, first at row %d col %d "
                      "(x %r, p %r)" % (name, wrong_nodata.sum(), r, c, x[r, c], p[r, c]))
    big = valid & (expected >= 1e-30)
    rel = np.abs(p[big] - expected[big]) / expected[big]
    if rel.size and rel.max() > 1e-5:
        k = np.argmax(rel)
        faults.append("%s: relative error %g at x %r (p %r, SciPy %r)" %
                      (name, rel.max(), x[big][k], p[big][k], expected[big][k]))
    tiny = valid & (expected < 1e-30)
    if tiny.any():
        err = np.abs(p[tiny] - expected[tiny])
        if err.max() > 1e-37:
            k = np.argmax(err)
            faults.append("%s: absolute error %g at x %r" % (name, err.max(), x[tiny][k]))
    return valid.sum()


def main(argv):
    if len(argv) < 3 or len(argv) % 3:
        print(__doc__)
        return 2
    faults = []
    for k in range(0, len(argv), 3):
        check(argv[k], argv[k + 1], int(argv[k + 2]), faults)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
