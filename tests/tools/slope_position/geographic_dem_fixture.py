"""A 30-arc-second DEM in geographic degrees and its NumPy references.

    /usr/bin/python3 geographic_dem_fixture.py OUT

geodem.tif     WGS 84, 480 x 360 cells of 1/120 degree from 110 W, 47 N;
               elevations in metres shaped like upland (swells with slopes
               mostly under 5 degrees, one steep valley)
geodem_ft.tif  the same surface in US survey feet under EPSG:4326+6360
slope.tif      Horn's slope in degrees, each row's spacing in metres on WGS 84
               at its latitude: east-west d_lon N(phi) cos(phi), north-south
               d_lat M(phi), N and M the radii of curvature; a neighbour
               outside the raster takes the centre's value
tpi_r2.tif     elevation minus the mean of the cells within 2 cells (13 cells,
               those outside the raster left out)
"""
import sys

import numpy as np
from osgeo import gdal, osr

gdal.UseExceptions()
out = sys.argv[1]
cell = 1.0 / 120.0
W, H = 480, 360
lon0, lat0 = -110.0, 47.0
yy, xx = np.mgrid[0:H, 0:W].astype(np.float64)
lon = lon0 + (xx + 0.5) * cell
lat = lat0 - (yy + 0.5) * cell
z = (1500 + 300 * np.sin(np.radians(lon) * 90) * np.cos(np.radians(lat) * 70)
     + 40 * np.sin(xx / 7.0) * np.cos(yy / 9.0))
valley = np.abs(xx - 300) < 6
z[valley] -= 150 * (6 - np.abs(xx[valley] - 300))
z = z.astype(np.float32)
gt = (lon0, cell, 0, lat0, 0, -cell)


def write(path, arr, wkt, dtype=gdal.GDT_Float32):
    ds = gdal.GetDriverByName("GTiff").Create(path, W, H, 1, dtype)
    ds.SetGeoTransform(gt)
    ds.SetProjection(wkt)
    ds.GetRasterBand(1).WriteArray(arr)


wgs84 = osr.SpatialReference()
wgs84.ImportFromEPSG(4326)
write(f"{out}/geodem.tif", z, wgs84.ExportToWkt())
feet = osr.SpatialReference()
feet.SetFromUserInput("EPSG:4326+6360")
write(f"{out}/geodem_ft.tif", (z.astype(np.float64) / (1200.0 / 3937.0)).astype(np.float32), feet.ExportToWkt())

a, f = 6378137.0, 1 / 298.257223563
e2 = f * (2 - f)
zz = z.astype(np.float64)
p = np.pad(zz, 1, mode="edge")


def neighbour(dy, dx):
    s = p[1 + dy:1 + dy + H, 1 + dx:1 + dx + W].copy()
    ys = np.arange(H)[:, None] + dy
    xs = np.arange(W)[None, :] + dx
    outside = (ys < 0) | (ys >= H) | (xs < 0) | (xs >= W)
    s[outside] = np.broadcast_to(zz, s.shape)[outside]
    return s


phi = np.radians(lat0 - (np.arange(H) + 0.5) * cell)[:, None]
s2 = np.sin(phi) ** 2
N = a / np.sqrt(1 - e2 * s2)
M = a * (1 - e2) / (1 - e2 * s2) ** 1.5
dx = np.radians(cell) * N * np.cos(phi)
dy = np.radians(cell) * M
gx = ((neighbour(-1, 1) + 2 * neighbour(0, 1) + neighbour(1, 1)) -
      (neighbour(-1, -1) + 2 * neighbour(0, -1) + neighbour(1, -1))) / (8 * dx)
gy = ((neighbour(1, -1) + 2 * neighbour(1, 0) + neighbour(1, 1)) -
      (neighbour(-1, -1) + 2 * neighbour(-1, 0) + neighbour(-1, 1))) / (8 * dy)
write(f"{out}/slope.tif", np.degrees(np.arctan(np.hypot(gx, gy))), wgs84.ExportToWkt(), gdal.GDT_Float64)

r = 2
pz = np.pad(zz, r, constant_values=np.nan)
total = np.zeros_like(zz)
count = np.zeros_like(zz)
for j in range(-r, r + 1):
    for i in range(-r, r + 1):
        if i * i + j * j <= r * r:
            s = pz[r + j:r + j + H, r + i:r + i + W]
            ok = ~np.isnan(s)
            total += np.where(ok, s, 0)
            count += ok
write(f"{out}/tpi_r2.tif", zz - total / count, wgs84.ExportToWkt(), gdal.GDT_Float64)
