#!/usr/bin/python3
"""Writes statistics_fixture.py's landscape, and beside it point layers for the
distances at points with the samples a run must use, found here with GDAL,
OSR and NumPy.

usage: at_points_fixture.py FOLDER

Besides what statistics_fixture.py writes, FOLDER receives:
  far_points.shp      the points of points.shp (field PID) lying more than
                      20 m from every border between two soil polygons, so
                      that the polygon under a point and the soils rasterised
                      around it agree; far_points_geo.shp the same in WGS 84
  samples/at_points_exact.csv   one row per complete point of far_points.shp:
                      PID, then elev, multi band 2, soils.CLAY and geo, the
                      cell holding the point
  samples/at_points_interp.csv  the same for the points of AT_POINTS_SELECTED
                      (PIDs) of far_points_geo.shp, values interpolated
                      bilinearly from the four nearest cell centres
Every variable is read in its own spatial reference: the point is projected
with OSR to the raster's, never the raster to the points'; CLAY is the
attribute of the polygon under the point.
"""
import os
import sys

from osgeo import ogr, osr

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shared"))
import statistics_fixture as base  # noqa: E402

# The borders between the soil polygons.
BORDER_X = base.PX0 + 200
BORDER_Y = base.PY1 - 120
CLEARANCE = 20.0


def read_points(path):
    ds = ogr.Open(path)
    layer = ds.GetLayer(0)
    out = []
    for f in layer:
        g = f.GetGeometryRef()
        out.append((f.GetField("PID"), g.GetX(), g.GetY()))
    return out


class PolygonValue:
    def __init__(self, path, field):
        self.ds = ogr.Open(path)
        self.layer = self.ds.GetLayer(0)
        self.field = field

    def sample(self, x, y):
        point = ogr.Geometry(ogr.wkbPoint)
        point.AddPoint_2D(x, y)
        self.layer.SetSpatialFilter(point)
        for f in self.layer:
            if f.GetGeometryRef().Intersects(point):
                self.layer.SetSpatialFilter(None)
                return f.GetField(self.field)
        self.layer.SetSpatialFilter(None)
        return None


def main(folder):
    base.main(folder)
    p = lambda name: os.path.join(folder, name)
    points = [(pid, x, y) for pid, x, y in read_points(p("points.shp"))
              if abs(x - BORDER_X) > CLEARANCE and abs(y - BORDER_Y) > CLEARANCE]
    to_geo = osr.CoordinateTransformation(base.srs(base.EPSG), base.srs(4326))
    to_utm = osr.CoordinateTransformation(base.srs(4326), base.srs(base.EPSG))
    geo_points = [to_geo.TransformPoint(x, y)[:2] for _, x, y in points]

    pids = [(pid,) for pid, _, _ in points]
    utm_points = base.point_geometries([(x, y) for _, x, y in points])
    base.write_shapes(p("far_points.shp"), base.EPSG, ogr.wkbPoint, utm_points, [("PID", ogr.OFTInteger)], pids)
    base.write_shapes(p("far_points_geo.shp"), 4326, ogr.wkbPoint, base.point_geometries(geo_points),
                      [("PID", ogr.OFTInteger)], pids)

    elev, multi, geo = base.Grid(p("elev.tif")), base.Grid(p("multi.tif"), 2), base.Grid(p("geo.tif"))
    soils = PolygonValue(p("soils.shp"), "CLAY")

    def write(path, chosen, how):
        # chosen: (PID, UTM x, UTM y, longitude, latitude)
        with open(path, "w") as out:
            for pid, x, y, lon, lat in chosen:
                row = [getattr(elev, how)(x, y), getattr(multi, how)(x, y), soils.sample(x, y),
                       getattr(geo, how)(lon, lat)]
                if all(v is not None for v in row):
                    out.write("%d," % pid + ",".join("%.17g" % v for v in row) + "\n")

    write(p("samples/at_points_exact.csv"),
          [(pid, x, y) + tuple(to_geo.TransformPoint(x, y)[:2]) for pid, x, y in points], "exact")
    # The WGS 84 layer's points, projected by OSR to the UTM layers.
    selected = [(pid,) + tuple(to_utm.TransformPoint(lon, lat)[:2]) + (lon, lat)
                for (pid, _, _), (lon, lat) in zip(points, geo_points) if pid in AT_POINTS_SELECTED]
    write(p("samples/at_points_interp.csv"), selected, "bilinear")


# The PIDs selected in the document (those of them far_points_geo.shp holds).
AT_POINTS_SELECTED = [2, 3, 5, 6, 8, 9, 12, 13, 17, 20, 21, 25, 28]

if __name__ == "__main__":
    main(sys.argv[1])
