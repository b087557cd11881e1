#!/usr/bin/python3
"""Writes a VRT that lays N x N copies of one raster side by side.

The benchmarks' large DEMs are such mosaics of the small one, written out
once as tiled, deflated GeoTIFFs.

    mosaic_vrt.py SMALL.tif N OUT.vrt
"""
import sys
from xml.sax.saxutils import escape

from osgeo import gdal


def main():
    small, n, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    ds = gdal.Open(small)
    cols, rows = ds.RasterXSize, ds.RasterYSize
    gt = ds.GetGeoTransform()
    band = ds.GetRasterBand(1)
    kind = gdal.GetDataTypeName(band.DataType)
    lines = [
        f'<VRTDataset rasterXSize="{cols * n}" rasterYSize="{rows * n}">',
        f"  <SRS>{escape(ds.GetProjection())}</SRS>",
        f"  <GeoTransform>{gt[0]!r}, {gt[1]!r}, 0, {gt[3]!r}, 0, {gt[5]!r}</GeoTransform>",
        f'  <VRTRasterBand dataType="{kind}" band="1">',
    ]
    if band.GetNoDataValue() is not None:
        lines.append(f"    <NoDataValue>{band.GetNoDataValue()!r}</NoDataValue>")
    for i in range(n):
        for j in range(n):
            lines.append(
                f"    <SimpleSource><SourceFilename>{escape(small)}</SourceFilename><SourceBand>1</SourceBand>"
                f'<SrcRect xOff="0" yOff="0" xSize="{cols}" ySize="{rows}"/>'
                f'<DstRect xOff="{j * cols}" yOff="{i * rows}" xSize="{cols}" ySize="{rows}"/></SimpleSource>'
            )
    lines += ["  </VRTRasterBand>", "</VRTDataset>", ""]
    with open(out, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
