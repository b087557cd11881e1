#!/usr/bin/python3
"""The R round trip of docs/r-workflow.md on the sample DEM, as a user runs it.

usage: land_facet_chain.py QUARNEL_HOST SOURCE_DIR

On a copy of data/sample_dem.tif: the TPI and the 3-class slope positions of
the README, the export of TPI and elevation per slope class as
comma-delimited tables, scripts/r/cluster_for_import.R on the "Slopes" table
(K = 3, M = 2), the four-step import wizard with the land-facet
classification (the fuzziness loaded from the script's Fuzziness.txt, so phi
equals M) and its cell statistics table, and the termini of the land facets
in two wildland blocks. Checks that most cells of the category are inliers,
that the memberships are those of the R script's clusters and the raster
holds each confident inlier's first cluster, and that both blocks get
termini. Exits 77 (skipped) when R or e1071 is missing.
"""
import csv
import json
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from osgeo import gdal, ogr, osr

gdal.UseExceptions()
ogr.UseExceptions()

K, M = 3, 2


def run(*args, cwd):
    done = subprocess.run(list(args), cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(args)} exited with {done.returncode}\n{done.stdout}\n{done.stderr}")
    return done.stdout


def host(exe, folder, document, command, actions):
    script = os.path.join(folder, command + ".json")
    with open(script, "w") as f:
        json.dump({"clock": "real", "actions": actions}, f, indent=1)
    return run(exe, "run", document, "--command", "Quarnel." + command, "--script", script, cwd=folder)


def act(form, verb, control=None, **keys):
    a = {"form": form, "do": verb}
    if control:
        a["control"] = control
    a.update(keys)
    return a


def write_blocks(dem, path):
    """Two wildland blocks: the western and the eastern quarter of the DEM."""
    ds = gdal.Open(dem)
    gt = ds.GetGeoTransform()
    x0, y1 = gt[0], gt[3]
    x1, y0 = x0 + ds.RasterXSize * gt[1], y1 + ds.RasterYSize * gt[5]
    out = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(path)
    layer = out.CreateLayer("blocks", osr.SpatialReference(wkt=ds.GetProjection()), ogr.wkbPolygon)
    layer.CreateField(ogr.FieldDefn("Name", ogr.OFTString))
    quarter = (x1 - x0) / 4
    for name, (a, b) in (("West", (x0, x0 + quarter)), ("East", (x1 - quarter, x1))):
        ring = ogr.Geometry(ogr.wkbLinearRing)
        for x, y in ((a, y0), (b, y0), (b, y1), (a, y1), (a, y0)):
            ring.AddPoint_2D(x, y)
        polygon = ogr.Geometry(ogr.wkbPolygon)
        polygon.AddGeometry(ring)
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetField("Name", name)
        feature.SetGeometry(polygon)
        layer.CreateFeature(feature)


def main(exe, source):
    if shutil.which("Rscript") is None or subprocess.run(
            ["Rscript", "-e", "library(e1071)"], capture_output=True).returncode != 0:
        print("Rscript or the R package e1071 is missing")
        return 77
    folder = tempfile.mkdtemp(prefix="quarnel-r-chain-")
    try:
        shutil.copy(os.path.join(source, "data", "sample_dem.tif"), folder)
        write_blocks(os.path.join(folder, "sample_dem.tif"), os.path.join(folder, "blocks.shp"))
        doc = os.path.join(folder, "map.json")
        run(exe, "new", doc, "--raster", "sample_dem.tif", "--features", "blocks.shp", cwd=folder)
        for command, script in (("cmdTPI", "tpi_sample_script.json"), ("cmdSlope3", "slope3_sample_script.json")):
            run(exe, "run", doc, "--command", "Quarnel." + command, "--script",
                os.path.join(source, "data", script), cwd=folder)

        # Export: TPI and elevation in each slope class, comma-delimited.
        os.makedirs(os.path.join(folder, "export"))
        export = act("frmRasterExportLayerID", "check", "lbxLayers", value=True)
        report = host(exe, folder, doc, "cmdExportForR", [
            act("frmRasterExportLayerID", "pick", "cbxTemplate", text="Slope_3"),
            dict(export, text="TPI"), dict(export, text="sample_dem"),
            act("frmRasterExportLayerID", "pick", "cbxFormat", text="Comma-Delimited (*.csv)"),
            act("frmRasterExportLayerID", "set", "txtOutput", value=os.path.join(folder, "export") + "/"),
            act("frmRasterExportLayerID", "press", "cmdOK"),
            act("frmReportDialog", "press", "cmdOK")])
        table = os.path.join(folder, "export", "FuzzyData_Class2.csv")
        assert os.path.exists(table), report

        print(run("Rscript", "--vanilla", os.path.join(source, "scripts", "r", "cluster_for_import.R"), table,
                  str(K), str(M), "r", cwd=folder), end="")

        # The wizard: category "Slopes" of the class raster, the four files,
        # the layers step 3 preselects by name, phi from Fuzziness.txt.
        step = lambda k: "frmRImport_%d" % k
        actions = [
            act(step(1), "pick", "lbxLayers", text="Slope_3"),
            act(step(1), "pick", "lbxFields", text="Class_Name"),
            act(step(1), "pick", "cbxValue", text="Slopes"),
            act(step(1), "check", "chkAddTable", value=True),
            act(step(1), "pick", "cbxFormat2", text="Comma-Delimited (*.csv)"),
            act(step(1), "set", "txtOutput2", value=os.path.join(folder, "Cell_Stats.csv")),
            act(step(1), "press", "cmdOK"),
        ]
        for button, name in (("cmdCentroids", "Centroids"), ("cmdBinWidth", "BinWidths"), ("cmdParams", "Params"),
                             ("cmdEvalPoints", "EvalPoints")):
            actions += [act(step(2), "press", button), {"do": "file", "path": "r/%s.csv" % name}]
        actions += [
            act(step(2), "press", "cmdOK"),
            act(step(3), "assert", "cbxLayers1", property="Text", equals="TPI......RASTER"),
            act(step(3), "assert", "cbxLayers2", property="Text", equals="sample_dem......RASTER"),
            act(step(3), "press", "cmdOK"),
            act(step(4), "press", "cmdLoad"),
            {"do": "file", "path": "r/Fuzziness.txt"},
            act(step(4), "assert", "txt1", property="Text", equals=M),
            act(step(4), "press", "cmdOK"),
            act("frmReportDialog", "press", "cmdOK"),
        ]
        report = host(exe, folder, doc, "cmdImportFromR", actions)
        assert "-- Fuzziness Parameter = %d" % M in report, report

        # Most cells of the category are inliers; every cell of the table is
        # one of the category, and the raster classifies exactly the inliers
        # whose confusion index is at most the threshold.
        classes = gdal.Open(os.path.join(folder, "Slope_3.tif")).ReadAsArray()
        in_category = int((classes == 2).sum())
        with open(os.path.join(folder, "Cell_Stats.csv")) as f:
            rows = list(csv.DictReader(f))
        inliers = [r for r in rows if r["Outlier"] == "FALSE"]
        assert len(rows) == in_category, (len(rows), in_category)
        assert len(inliers) > 0.95 * in_category, (len(inliers), in_category)
        facets = gdal.Open(os.path.join(folder, "Dova_Zezars"))
        band = facets.GetRasterBand(1)
        values = band.ReadAsArray()
        classified = values != band.GetNoDataValue()
        confident = [r for r in inliers if float(r["Conf_Index"]) <= 0.6]
        assert int(classified.sum()) == len(confident), (int(classified.sum()), len(confident))
        assert set(np.unique(values[classified])) == set(range(1, K + 1)), np.unique(values[classified])

        # The memberships are cmeans's own (the R script checks its formula
        # against cmeans): standardised by Params, to the centres of
        # Centroids, with phi = M; the raster holds each cell's first cluster.
        centres = np.loadtxt(os.path.join(folder, "r", "Centroids.csv"), delimiter=",", skiprows=1)
        with open(os.path.join(folder, "r", "Params.csv")) as f:
            params = np.array([[float(v) for v in line.split(",")[1:]] for line in f.readlines()[1:]])
        cells = np.array([[float(r["TPI"]), float(r["sample_dem"])] for r in rows])
        z = (cells - params[0]) / params[1]
        d2 = ((z[:, None, :] - centres[None, :, :]) ** 2).sum(axis=2)
        u = d2 ** (-1.0 / (M - 1))
        u /= u.sum(axis=1, keepdims=True)
        table = np.array([[float(r["Cluster_%d" % (k + 1)]) for k in range(K)] for r in rows])
        assert np.abs(u - table).max() < 1e-7, np.abs(u - table).max()
        gt = facets.GetGeoTransform()
        for r in confident:
            column = int((float(r["X_Coord"]) - gt[0]) / gt[1])
            row = int((float(r["Y_Coord"]) - gt[3]) / gt[5])
            assert values[row, column] == int(r["First_Clst"]), (r, values[row, column])
        print("%d of the %d cells of 'Slopes' are inliers, %d classified into %d land facets" %
              (len(inliers), in_category, len(confident), K))

        # Termini of the land facets in the two blocks.
        report = host(exe, folder, doc, "cmdTermini", [
            act("frmIdentifyTermini", "pick", "cbxLayers", text="Dova_Zezars"),
            act("frmIdentifyTermini", "set", "txtDataThreshold", value="0"),
            act("frmIdentifyTermini", "pick", "cbxPolygons", text="blocks"),
            act("frmIdentifyTermini", "set", "txtThreshold", value="30"),
            act("frmIdentifyTermini", "set", "txtOutput", value=os.path.join(folder, "Termini.shp")),
            act("frmIdentifyTermini", "press", "cmdOK"),
            act("frmReportDialog", "press", "cmdOK")])
        shapes = ogr.Open(os.path.join(folder, "Termini.shp"))
        termini = shapes.GetLayer()
        blocks = sorted({f.GetField("Hab_Block") for f in termini})
        assert blocks == [1, 2], (blocks, report)
        print("%d termini polygons in blocks %s" % (termini.GetFeatureCount(), blocks))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])))
