#!/usr/bin/python3
"""Inputs and dialog scripts of bench/peer_own_output.sh.

usage: peer_own_output_inputs.py inputs DATA_DIR SIZE
       peer_own_output_inputs.py scripts DATA_DIR SIZE RUN_DIR

inputs makes, in DATA_DIR (kept there and reused), for a SIZE x SIZE grid:
  dem_SIZE.tif       the bench DEM (make_bench_dem.sh; a larger size is a
                     mosaic of the 4096 one, as bench/peer_regional.sh makes)
  classes_SIZE.tif   8 classes with NoData patches and an attribute table
                     (make_bench_classes.py; larger sizes a mosaic of it)
  rel_SIZE.tif       a second float variable on the DEM's grid, with NoData
  d2_SIZE.tif        squared distances (chi-square draws, 2 % NoData)
  means_SIZE.dbf, cov_SIZE.dbf  the mean and covariance of DEM and relief
  lf_SIZE/           the land-facet inputs of bench/peer_land_facet.py
The relief and the distances are written strip by strip; the land-facet
variables are made whole (about 3 GB of memory at 16384 x 16384).

scripts writes RUN_DIR/<tool>.json (the dialog script of each timed run,
every output into RUN_DIR) and RUN_DIR/tools.txt: one line per run, "label
command output [layers ...]", the layers the map document needs.
"""
import json
import os
import subprocess
import sys

import numpy as np
from osgeo import gdal, ogr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_tables import write_dbf  # noqa: E402
from tool_outputs_plan import REPORT, TIFF, act, slope_actions, standin_land_facet_actions  # noqa: E402

gdal.UseExceptions()
HERE = os.path.dirname(os.path.abspath(__file__))
BASE = 4096
STRIP = 512
TIFF_OPTIONS = ["TILED=YES", "COMPRESS=DEFLATE", "BIGTIFF=IF_SAFER", "NUM_THREADS=ALL_CPUS"]


def mosaic(small, n, out, options):
    vrt = out + ".vrt"
    subprocess.run(["/usr/bin/python3", os.path.join(HERE, "mosaic_vrt.py"), small, str(n), vrt], check=True)
    gdal.Translate(out + ".partial", vrt, format="GTiff", creationOptions=options)
    os.remove(vrt)
    os.replace(out + ".partial", out)


def dem(data, size):
    out = os.path.join(data, "dem_%d.tif" % size)
    if not os.path.exists(out):
        if size == BASE:
            subprocess.run([os.path.join(HERE, "make_bench_dem.sh"), out, str(BASE)], check=True,
                           stdout=subprocess.DEVNULL)
        else:
            mosaic(dem(data, BASE), size // BASE, out, TIFF_OPTIONS + ["PREDICTOR=3"])
    return out


def classes(data, size):
    out = os.path.join(data, "classes_%d.tif" % size)
    if not os.path.exists(out):
        if size == BASE:
            subprocess.run(["/usr/bin/python3", os.path.join(HERE, "make_bench_classes.py"), out, str(BASE)],
                           check=True, stdout=subprocess.DEVNULL)
        else:
            small = classes(data, BASE)
            mosaic(small, size // BASE, out, TIFF_OPTIONS)
            # (The table belongs to its dataset: both are kept while in use.)
            source = gdal.Open(small)
            ds = gdal.Open(out, gdal.GA_Update)
            ds.GetRasterBand(1).SetDefaultRAT(source.GetRasterBand(1).GetDefaultRAT())
            ds = source = None
    return out


def create_like(grid, out, kind=gdal.GDT_Float32, options=TIFF_OPTIONS + ["PREDICTOR=3"]):
    ds = gdal.GetDriverByName("GTiff").Create(out + ".partial", grid.RasterXSize, grid.RasterYSize, 1, kind, options)
    ds.SetGeoTransform(grid.GetGeoTransform())
    ds.SetProjection(grid.GetProjection())
    ds.GetRasterBand(1).SetNoDataValue(-9999)
    return ds


def relief_and_d2(data, size):
    relief = os.path.join(data, "rel_%d.tif" % size)
    d2 = os.path.join(data, "d2_%d.tif" % size)
    if os.path.exists(relief) and os.path.exists(d2):
        return relief, d2
    grid = gdal.Open(dem(data, size))
    z = grid.GetRasterBand(1)
    znd = z.GetNoDataValue()
    rng = np.random.default_rng(size)
    rout, dout = create_like(grid, relief), create_like(grid, d2)
    picked = []
    for top in range(0, size, STRIP):
        rows = min(STRIP, size - top)
        e = z.ReadAsArray(0, top, size, rows).astype(np.float64)
        y, x = np.mgrid[top:top + rows, 0:size].astype(np.float64)
        r = 50.0 + 20.0 * np.sin(x / 40.0 + y / 65.0) + 0.02 * (e - 1500.0) + rng.normal(0, 2.0, e.shape)
        bad = rng.random(e.shape) < 0.002
        if znd is not None:
            bad |= e == znd
        r[bad] = -9999.0
        rout.GetRasterBand(1).WriteArray(r.astype(np.float32), 0, top)
        c = rng.chisquare(3, size=e.shape) * 2.5
        c[rng.random(e.shape) < 0.02] = -9999.0
        dout.GetRasterBand(1).WriteArray(c.astype(np.float32), 0, top)
        ok = ~bad
        picked.append(np.stack([e[ok], r.astype(np.float32).astype(np.float64)[ok]], axis=1)[::97])
    rout = dout = None
    os.replace(relief + ".partial", relief)
    os.replace(d2 + ".partial", d2)
    s = np.concatenate(picked)
    names = ["dem_%d" % size, "rel_%d" % size]
    dbf(os.path.join(data, "means_%d.dbf" % size), ["MEANS"], [[v] for v in s.mean(axis=0)])
    dbf(os.path.join(data, "cov_%d.dbf" % size), names, np.cov(s, rowvar=False).tolist())
    return relief, d2


def dbf(path, names, rows):
    if os.path.exists(path):
        ogr.GetDriverByName("ESRI Shapefile").DeleteDataSource(path)
    write_dbf(path, names, rows, precision=15)


def land_facets(data, size):
    folder = os.path.join(data, "lf_%d" % size)
    if not os.path.exists(os.path.join(folder, "phi.txt")):
        subprocess.run(["/usr/bin/python3", os.path.join(HERE, "peer_land_facet.py"), "inputs", folder, str(size)],
                       check=True)
    return folder


def inputs(data, size):
    os.makedirs(data, exist_ok=True)
    dem(data, size)
    classes(data, size)
    relief_and_d2(data, size)
    land_facets(data, size)


def scripts(data, size, run):
    os.makedirs(run, exist_ok=True)
    d = lambda name: os.path.join(data, name)  # noqa: E731
    dem_path, classes_path = d("dem_%d.tif" % size), d("classes_%d.tif" % size)
    relief_path, d2_path = d("rel_%d.tif" % size), d("d2_%d.tif" % size)
    dem_name, classes_name = "dem_%d" % size, "classes_%d" % size
    lf = d("lf_%d" % size)
    tools = []

    def add(label, command, output, layers, actions):
        with open(os.path.join(run, label + ".json"), "w") as f:
            json.dump({"clock": "fake", "actions": actions + [REPORT]}, f, indent=1)
        tools.append(" ".join([label, command, output] + layers))

    for r in ("10", "25"):
        f = "frmDensityRaster"
        out = os.path.join(run, "density_r%s.tif" % r)
        add("density_r" + r, "cmdDensity", out, [classes_path], [
            act(f, "pick", "lbxLayers", index=0), act(f, "pick", "lbxFields", text="Cover"),
            act(f, "pick", "cbxValue", text="Water"), act(f, "set", "txtCells", value=r),
            act(f, "check", "chkNull", value=False), act(f, "pick", "cbxFormat", text=TIFF),
            act(f, "set", "txtOutput", value=out), act(f, "press", "cmdOK")])
    for r in ("10", "25"):
        f = "frmLayerID"
        out = os.path.join(run, "shannon_r%s.tif" % r)
        add("shannon_r" + r, "cmdShannon", out, [classes_path], [
            act(f, "pick", "lbxLayers", text=classes_name), act(f, "set", "txtCells", value=r),
            act(f, "check", "chkNull", value=False), act(f, "pick", "cbxFormat", text=TIFF),
            act(f, "set", "txtOutput", value=out), act(f, "press", "cmdOK")])
    f = "frmInvertRaster"
    out = os.path.join(run, "invert.tif")
    add("invert", "cmdInvert", out, [dem_path], [
        act(f, "pick", "cbxLayers", text=dem_name), act(f, "pick", "cbxFormat", text=TIFF),
        act(f, "check", "chkAdd", value=True), act(f, "set", "txtAdd", value="0.1"),
        act(f, "set", "txtOutput", value=out), act(f, "press", "cmdOK")])
    f = "frmChiSquareRaster"
    out = os.path.join(run, "chisquare.tif")
    add("chisquare", "cmdRasteX2Transform", out, [d2_path], [
        act(f, "pick", "cbxLayers", text="d2_%d" % size), act(f, "pick", "cbxFormat", text=TIFF),
        act(f, "set", "txtDF", value="3"), act(f, "set", "txtOutput", value=out), act(f, "press", "cmdOK")])
    for k in (3, 4, 6):
        out = os.path.join(run, "slope%d.tif" % k)
        add("slope%d" % k, "cmdSlope%d" % k, out, [dem_path], slope_actions(k, dem_name, TIFF, out, rename=False))
    cov, grid = "frmCovSource", "frmGridLayers"
    out = os.path.join(run, "Mahalanobis")
    add("mahalanobis", "cmdMahalanobis", out,
        [dem_path, relief_path, "table:" + d("means_%d.dbf" % size), "table:" + d("cov_%d.dbf" % size)], [
            act(cov, "option", "optExisting"), act(cov, "pick", "lbxMean", text="means_%d" % size),
            act(cov, "pick", "lbxCov", text="cov_%d" % size), act(cov, "press", "cmdOK"),
            act(grid, "select", "lbxSingleBandLayers", text=dem_name),
            act(grid, "select", "lbxSingleBandLayers", text="rel_%d" % size), act(grid, "press", "cmdAdd"),
            act(grid, "set", "txtOutput", value=out), act(grid, "press", "cmdOK")])
    out = os.path.join(run, "Dova_Zezars")
    add("landfacet", "cmdImportFromR", out,
        [os.path.join(lf, "classes.tif")] + [os.path.join(lf, "v%d.tif" % j) for j in range(1, 7)],
        standin_land_facet_actions(lf, out))
    with open(os.path.join(run, "tools.txt"), "w") as f:
        f.writelines(t + "\n" for t in tools)


def main(argv):
    if len(argv) == 4 and argv[1] == "inputs":
        if int(argv[3]) % BASE:
            sys.exit(f"SIZE must be a multiple of {BASE}: larger inputs are mosaics of the {BASE} x {BASE} ones")
        inputs(os.path.abspath(argv[2]), int(argv[3]))
    elif len(argv) == 5 and argv[1] == "scripts":
        scripts(os.path.abspath(argv[2]), int(argv[3]), os.path.abspath(argv[4]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
