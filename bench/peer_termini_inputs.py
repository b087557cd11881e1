#!/usr/bin/python3
"""Writes the inputs of the termini benchmark into FOLDER.

usage: peer_termini_inputs.py FOLDER [SIZE] [THRESHOLD] [SURFACE]

  noise.tif   Float32 correlated noise, SIZE x SIZE cells of 10 m, NAD83 /
              UTM 12N. SURFACE "smooth" (the default): white noise smoothed by
              a Gaussian of 2 cells; "density": of 1 cell, a finer texture like
              a density raster's, where a threshold near 0.07 leaves tens of
              thousands of regions, one of them sprawling over much of a block
  blocks.shp  two wildland blocks along cell edges: smooth, the left and the
              right part of the raster, 16 columns apart; density, the left
              and the right third
Prints the number of 8-connected regions above THRESHOLD inside the blocks.
"""
import os
import sys

import numpy as np
from osgeo import gdal, ogr, osr
from scipy import ndimage

gdal.UseExceptions()
ogr.UseExceptions()


def main(folder, size, threshold, surface):
    os.makedirs(folder, exist_ok=True)
    x0, y0, cell = 500000.0, 4100000.0, 10.0
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(26912)
    rng = np.random.default_rng(4096)
    sigma = 1.0 if surface == "density" else 2.0
    noise = ndimage.gaussian_filter(rng.standard_normal((size, size)).astype(np.float32), sigma)
    noise /= noise.std()
    ds = gdal.GetDriverByName("GTiff").Create(os.path.join(folder, "noise.tif"), size, size, 1, gdal.GDT_Float32,
                                              ["TILED=YES"])
    ds.SetGeoTransform((x0, cell, 0, y0, 0, -cell))
    ds.SetProjection(srs.ExportToWkt())
    ds.GetRasterBand(1).SetNoDataValue(-9999)
    ds.GetRasterBand(1).WriteArray(noise)
    ds = None

    half, third = size // 2, size // 3
    columns = [(0, third), (size - third, size)] if surface == "density" else [(0, half - 8), (half + 8, size)]
    shp = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(os.path.join(folder, "blocks.shp"))
    layer = shp.CreateLayer("blocks", srs, ogr.wkbPolygon)
    layer.CreateField(ogr.FieldDefn("Name", ogr.OFTString))
    regions = 0
    for i, (c0, c1) in enumerate(columns):
        ring = ogr.Geometry(ogr.wkbLinearRing)
        for c, r in ((c0, 0), (c1, 0), (c1, size), (c0, size), (c0, 0)):
            ring.AddPoint_2D(x0 + c * cell, y0 - r * cell)
        poly = ogr.Geometry(ogr.wkbPolygon)
        poly.AddGeometry(ring)
        f = ogr.Feature(layer.GetLayerDefn())
        f.SetField("Name", "block %d" % (i + 1))
        f.SetGeometry(poly)
        layer.CreateFeature(f)
        regions += ndimage.label(noise[:, c0:c1] > threshold, structure=np.ones((3, 3)))[1]
    print(regions)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 4096,
         float(sys.argv[3]) if len(sys.argv) > 3 else 1.0, sys.argv[4] if len(sys.argv) > 4 else "smooth")
