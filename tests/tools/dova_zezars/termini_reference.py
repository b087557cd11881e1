#!/usr/bin/python3
"""Termini fixtures and their independent check.

usage:
  termini_reference.py blocks OUT.shp EPSG [--from EPSG_IN] WKT...
      writes a polygon shapefile of one feature per WKT (a block may be a
      MULTIPOLYGON); EPSG 0 leaves it without a spatial reference; with
      --from the WKTs are in EPSG_IN and are projected
  termini_reference.py check RASTER BAND BLOCKS THRESHOLD SIZE OUTPUT.shp
      computes each block's termini from the raster with SciPy: candidate
      cells are those whose centre lies in the block, that hold data and whose
      value is strictly above THRESHOLD; termini are their 8-connected groups
      (ndimage.label, 3 x 3 structure) of at least SIZE percent of the
      block's largest group. Then checks OUTPUT against them: per block the
      number and areas of the polygons, the polygons burnt back onto the grid
      at cell centres equal the kept cells, "Unique_ID" 1..n over the file
      with block 1 first, and the raster's spatial reference. OUTPUT "-"
      checks that no block holds a candidate. Prints what it found; exit 1
      on any difference.
"""
import sys

import numpy as np
from osgeo import gdal, ogr, osr

gdal.UseExceptions()
ogr.UseExceptions()


def write_blocks(path, epsg, wkts, epsg_in=None):
    drv = ogr.GetDriverByName("ESRI Shapefile")
    ds = drv.CreateDataSource(path)
    srs = None
    if int(epsg):
        srs = osr.SpatialReference()
        srs.ImportFromEPSG(int(epsg))
    layer = ds.CreateLayer("blocks", srs, ogr.wkbPolygon)
    layer.CreateField(ogr.FieldDefn("Name", ogr.OFTString))
    for i, wkt in enumerate(wkts):
        f = ogr.Feature(layer.GetLayerDefn())
        f.SetField("Name", "block %d" % (i + 1))
        g = ogr.CreateGeometryFromWkt(wkt)
        if epsg_in:
            src = osr.SpatialReference()
            src.ImportFromEPSG(int(epsg_in))
            src.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
            srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
            g.AssignSpatialReference(src)
            g.TransformTo(srs)
        f.SetGeometry(g)
        layer.CreateFeature(f)


def burn(layer, ds_like, where=None):
    """The cells whose centre lies in the layer's (filtered) polygons."""
    mem = gdal.GetDriverByName("MEM").Create("", ds_like.RasterXSize, ds_like.RasterYSize, 1, gdal.GDT_Byte)
    mem.SetGeoTransform(ds_like.GetGeoTransform())
    mem.SetProjection(ds_like.GetProjection())
    layer.SetAttributeFilter(where)
    gdal.RasterizeLayer(mem, [1], layer, burn_values=[1])
    layer.SetAttributeFilter(None)
    return mem.ReadAsArray().astype(bool)


def expected_termini(raster, band_no, blocks_path, threshold, size):
    from scipy import ndimage

    ds = gdal.Open(raster)
    band = ds.GetRasterBand(band_no)
    values = band.ReadAsArray().astype(np.float64)
    valid = np.ones(values.shape, bool)
    if band.GetNoDataValue() is not None:
        valid &= values != band.GetNoDataValue()
    gt = ds.GetGeoTransform()
    cell_area = abs(gt[1] * gt[5])
    blocks_ds = ogr.Open(blocks_path)
    blocks = blocks_ds.GetLayer()
    fids = [f.GetFID() for f in blocks]
    result = []
    for fid in fids:
        inside = burn(blocks, ds, "FID = %d" % fid)
        candidates = inside & valid & (values > threshold)
        labels, count = ndimage.label(candidates, structure=np.ones((3, 3)))
        areas = ndimage.sum(candidates, labels, range(1, count + 1)) * cell_area if count else np.array([])
        largest = areas.max() if count else 0.0
        keep = [i + 1 for i, a in enumerate(areas) if a >= size * largest / 100.0]
        result.append((sorted(float(areas[k - 1]) for k in keep), np.isin(labels, keep)))
    return ds, result


def check(raster, band_no, blocks_path, threshold, size, output):
    ds, expected = expected_termini(raster, int(band_no), blocks_path, float(threshold), int(size))
    problems = []
    if output == "-":
        for b, (areas, _) in enumerate(expected):
            if areas:
                problems.append("block %d holds %d termini" % (b + 1, len(areas)))
    else:
        out_ds = ogr.Open(output)
        layer = out_ds.GetLayer()
        rows = [(f.GetField("Unique_ID"), f.GetField("Hab_Block"), f.GetGeometryRef().GetArea()) for f in layer]
        layer.ResetReading()
        if [r[0] for r in rows] != list(range(1, len(rows) + 1)):
            problems.append("Unique_ID is not 1..n: %s" % [r[0] for r in rows])
        if [r[1] for r in rows] != sorted(r[1] for r in rows):
            problems.append("block 1 does not come first: %s" % [r[1] for r in rows])
        want_srs = osr.SpatialReference(wkt=ds.GetProjection())
        got_srs = layer.GetSpatialRef()
        if got_srs is None or not got_srs.IsSame(want_srs):
            problems.append("the output is not in the raster's spatial reference")
        for b, (areas, cells) in enumerate(expected):
            got = sorted(r[2] for r in rows if r[1] == b + 1)
            print("block %d: %d termini, areas %s" % (b + 1, len(got), got))
            if len(got) != len(areas) or not np.allclose(got, areas, rtol=1e-7, atol=1e-6):
                problems.append("block %d: areas %s, expected %s" % (b + 1, got, areas))
            burnt = burn(layer, ds, "Hab_Block = %d" % (b + 1))
            if not np.array_equal(burnt, cells):
                problems.append("block %d: the polygons cover %d cells, expected %d (%d differ)" %
                                (b + 1, burnt.sum(), cells.sum(), (burnt != cells).sum()))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    if sys.argv[1] == "blocks":
        args = sys.argv[4:]
        epsg_in = None
        if args[0] == "--from":
            epsg_in, args = args[1], args[2:]
        write_blocks(sys.argv[2], sys.argv[3], args, epsg_in)
    elif sys.argv[1] == "check":
        sys.exit(check(*sys.argv[2:8]))
    else:
        sys.exit(__doc__)
