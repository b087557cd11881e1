#!/usr/bin/python3
"""Times SciPy ndimage focal mean and standard deviation on a DEM with the
circular footprint the engine uses (cells whose centre distance is at most
the radius), and prints one line per measurement: "scipy_<stat>_r<radius> <seconds>".
The mean is one correlation with weights 1/n over the footprint; the standard
deviation two (of z and z squared). Edges are handled by SciPy's own rule,
so only the timing is compared, not the edge cells."""
import sys
import time

import numpy as np
from osgeo import gdal
from scipy import ndimage


def footprint(radius):
    j, i = np.mgrid[-radius:radius + 1, -radius:radius + 1]
    return (np.hypot(i, j) <= radius).astype(np.float64)


def main():
    path = sys.argv[1]
    radii = [int(r) for r in sys.argv[2:]] or [10, 25]
    ds = gdal.Open(path)
    z = ds.GetRasterBand(1).ReadAsArray().astype(np.float64)
    for radius in radii:
        w = footprint(radius)
        w /= w.sum()
        start = time.perf_counter()
        mean = ndimage.correlate(z, w, mode="nearest")
        elapsed = time.perf_counter() - start
        print(f"scipy_mean_r{radius} {elapsed:.3f}", flush=True)
        start = time.perf_counter()
        m1 = ndimage.correlate(z, w, mode="nearest")
        m2 = ndimage.correlate(z * z, w, mode="nearest")
        std = np.sqrt(np.maximum(m2 - m1 * m1, 0.0))
        elapsed = time.perf_counter() - start
        print(f"scipy_std_r{radius} {elapsed:.3f}", flush=True)
        del mean, std


if __name__ == "__main__":
    main()
