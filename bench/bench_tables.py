"""Small writers the benchmark and harness inputs share: a dBASE table of
real columns and the Value/Count/Name attribute table of a class raster."""
import os

from osgeo import gdal, ogr


def write_dbf(path, names, rows, width=24, precision=12):
    """One real column per name, one record per row of values."""
    ds = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(path)
    layer = ds.CreateLayer(os.path.splitext(os.path.basename(path))[0], geom_type=ogr.wkbNone)
    for name in names:
        field = ogr.FieldDefn(name, ogr.OFTReal)
        field.SetWidth(width)
        field.SetPrecision(precision)
        layer.CreateField(field)
    for row in rows:
        f = ogr.Feature(layer.GetLayerDefn())
        for name, v in zip(names, row):
            f.SetField(name, float(v))
        layer.CreateFeature(f)
    ds = None


def set_class_table(band, classes, names):
    """Classes 1..len(names), counted in the array as written, named in order."""
    rat = gdal.RasterAttributeTable()
    rat.CreateColumn("Value", gdal.GFT_Integer, gdal.GFU_MinMax)
    rat.CreateColumn("Count", gdal.GFT_Integer, gdal.GFU_PixelCount)
    rat.CreateColumn("Name", gdal.GFT_String, gdal.GFU_Name)
    for i, name in enumerate(names):
        rat.SetValueAsInt(i, 0, i + 1)
        rat.SetValueAsInt(i, 1, int((classes == i + 1).sum()))
        rat.SetValueAsString(i, 2, name)
    band.SetDefaultRAT(rat)
