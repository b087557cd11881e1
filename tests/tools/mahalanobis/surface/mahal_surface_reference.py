"""Checks Mahalanobis distance surfaces written by the host against SciPy.

The argument is a JSON file: a list of cases, each with the output raster,
the input rasters with the offset (columns, rows) of the output grid inside
each input, the mean vector and the covariance matrix. The inverse is taken
here (numpy.linalg.inv), every valid cell's squared distance by
scipy.spatial.distance.mahalanobis; one variable is also checked against
(x - m)^2 / s^2. NoData masks must be equal and the values agree within
float32 rounding (1e-5 relative to max(1, D2)).
"""
import json
import sys

import numpy as np
from osgeo import gdal
from scipy.spatial.distance import mahalanobis

gdal.UseExceptions()


def read(path):
    ds = gdal.Open(path)
    band = ds.GetRasterBand(1)
    values = band.ReadAsArray().astype(np.float64)
    valid = band.GetMaskBand().ReadAsArray() != 0
    nodata = band.GetNoDataValue()
    if nodata is not None:
        valid &= values != nodata
    return ds, values, valid


def check(case):
    out_ds, got, got_valid = read(case["output"])
    rows, cols = got.shape
    mean = np.array(case["mean"], dtype=np.float64)
    cov = np.array(case["covariance"], dtype=np.float64)
    inverse = np.linalg.inv(cov)
    stack, valid = [], np.ones((rows, cols), dtype=bool)
    for item in case["inputs"]:
        _, values, ok = read(item["path"])
        c0, r0 = item["offset"]
        stack.append(values[r0:r0 + rows, c0:c0 + cols])
        valid &= ok[r0:r0 + rows, c0:c0 + cols]
    x = np.stack(stack, axis=-1)
    if not np.array_equal(valid, got_valid):
        return "%s: NoData masks differ at %d cells" % (case["output"], int(np.sum(valid != got_valid)))
    expected = np.zeros((rows, cols))
    for r, c in zip(*np.nonzero(valid)):
        expected[r, c] = mahalanobis(x[r, c], mean, inverse) ** 2
    if len(mean) == 1:
        simple = (x[..., 0] - mean[0]) ** 2 / cov[0, 0]
        if not np.allclose(simple[valid], expected[valid], rtol=1e-12, atol=1e-12):
            return "%s: SciPy disagrees with (x - m)^2 / s^2" % case["output"]
    error = np.abs(got[valid] - expected[valid]) / np.maximum(1.0, expected[valid])
    if error.size and error.max() > 1e-5:
        return "%s: largest relative difference %g" % (case["output"], error.max())
    if case.get("grid"):
        gt = out_ds.GetGeoTransform()
        if [round(v, 6) for v in gt] != [round(v, 6) for v in case["grid"]]:
            return "%s: grid %s, expected %s" % (case["output"], gt, case["grid"])
    return None


def main():
    with open(sys.argv[1]) as f:
        cases = json.load(f)
    failures = [m for m in (check(c) for c in cases) if m]
    for m in failures:
        print(m)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
