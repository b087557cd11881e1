#!/usr/bin/python3
"""Lays out the runs of the tool-output harness (bench/tool_outputs.sh): for
each run a folder RUNS/<label>/ with

  command     the command's identifier (one line)
  new.args    the arguments of `quarnel-host new map.json` (one a line)
  copy.list   files copied into <label>/in/ first (one a line), where the
              run changes them (a point layer that gains a field)
  select.args the arguments of `quarnel-host select map.json`, if any
  skip        why the run cannot be made (an input missing), if so
  script.json the dialog script; every output goes into <label>/out/

and RUNS/plan.txt, the labels in the order they run.

usage: tool_outputs_plan.py INPUTS RUNS [--big]
"""
import json
import os
import sys

TIFF, IMG, GRID, JP2, JPEG = "TIFF File", "Imagine Image", "ESRI GRID", "JPEG 2000 File", "JPEG File"
EXTENSION = {TIFF: ".tif", IMG: ".img", GRID: "", JP2: ".jp2", JPEG: ".jpg"}
REPORT = {"form": "frmReportDialog", "do": "press", "control": "cmdOK"}


def act(form, verb, control=None, **keys):
    a = {"form": form, "do": verb}
    if control:
        a["control"] = control
    a.update(keys)
    return a


class Plan:
    def __init__(self, inputs, runs):
        self.inputs, self.runs, self.labels = inputs, runs, []

    def input(self, *parts):
        return os.path.join(self.inputs, *parts)

    def out(self, label, name=""):
        return os.path.join(self.runs, label, "out", name)

    def add(self, label, command, layers, actions, copies=(), select=None, needs=()):
        """layers: (kind, path) pairs for `new`, kind "raster", "features" or
        "table"; a path of `copies` is taken from <label>/in/. needs: input
        files without which the run is skipped (named in its `skip` file)."""
        folder = os.path.join(self.runs, label)
        os.makedirs(os.path.join(folder, "out"), exist_ok=True)
        copied = {p: os.path.join(folder, "in", os.path.basename(p)) for p in copies}
        args = []
        for kind, path in layers:
            args += ["--" + kind, copied.get(path, path)]
        write_lines(os.path.join(folder, "command"), ["Quarnel." + command])
        write_lines(os.path.join(folder, "new.args"), args)
        if copies:
            # A shapefile is copied with its sidecars.
            stems = [os.path.splitext(p)[0] for p in copies]
            files = [s + e for s in stems for e in (".shp", ".shx", ".dbf", ".prj") if os.path.exists(s + e)]
            write_lines(os.path.join(folder, "copy.list"), files)
        if select:
            write_lines(os.path.join(folder, "select.args"), select)
        missing = [n for n in needs if not os.path.exists(n)]
        if missing:
            write_lines(os.path.join(folder, "skip"), ["missing input: " + n for n in missing])
        with open(os.path.join(folder, "script.json"), "w") as f:
            json.dump({"clock": "real", "actions": actions + [REPORT]}, f, indent=1)
            f.write("\n")
        self.labels.append(label)

    def finish(self):
        write_lines(os.path.join(self.runs, "plan.txt"), self.labels)


def write_lines(path, lines):
    with open(path, "w") as f:
        f.writelines(line + "\n" for line in lines)


# The TPI variants: (label, TPI type, shape, units, numbers, NoData option).
TPI_VARIANTS = [
    ("c3", "TPI", "Circle", "Cells", ["3"], False),
    ("c10", "TPI", "Circle", "Cells", ["10"], False),
    ("c25", "TPI", "Circle", "Cells", ["25"], False),
    ("rect", "TPI", "Rectangle", "Cells", ["7", "5"], False),
    ("annulus", "TPI", "Annulus", "Cells", ["2", "5"], False),
    ("wedge", "TPI", "Wedge", "Cells", ["30", "120", "8"], False),
    ("stdelev", "Standardized Elevation", "Circle", "Cells", ["10"], False),
    ("stdtpi", "Standardized TPI", "Circle", "Cells", ["10"], False),
    ("null_c3", "TPI", "Circle", "Cells", ["3"], True),
    ("null_annulus_m", "TPI", "Annulus", "DEM Horizontal Units", ["60", "150"], True),
    ("null_stdtpi", "Standardized TPI", "Circle", "Cells", ["10"], True),
]
DEMS = ["dem_real", "dem_tiled", "dem_edges", "dem_nan", "dem_mask"]


def terrain_actions(form, layer, kind, shape, units, numbers, null, fmt, output, middle=()):
    a = [act(form, "pick", "cbxLayers", text=layer), act(form, "pick", "cbxTPIOption", text=kind),
         act(form, "pick", "cbxNbrHoodType", text=shape), act(form, "pick", "cbxSizeUnits", text=units)]
    a += [act(form, "set", "txtNbr%d" % (i + 1), value=v) for i, v in enumerate(numbers)]
    a += list(middle)
    a += [act(form, "check", "chkNull", value=null), act(form, "pick", "cbxFormat", text=fmt),
          act(form, "set", "txtOutput", value=output), act(form, "press", "cmdOK")]
    return a


def tpi(p):
    for dem in DEMS:
        for name, kind, shape, units, numbers, null in TPI_VARIANTS:
            label = "tpi_%s_%s" % (dem[4:], name)
            p.add(label, "cmdTPI", [("raster", p.input(dem + ".tif"))],
                  terrain_actions("frmBasicTPI", dem, kind, shape, units, numbers, null, TIFF, p.out(label, "TPI.tif")))
    for dem, fmt in (("dem_real", IMG), ("dem_real", GRID), ("dem_edges", GRID), ("dem_nan", IMG)):
        label = "tpi_%s_c10_%s" % (dem[4:], "img" if fmt == IMG else "grid")
        p.add(label, "cmdTPI", [("raster", p.input(dem + ".tif"))],
              terrain_actions("frmBasicTPI", dem, "TPI", "Circle", "Cells", ["10"], False, fmt,
                              p.out(label, "TPI" + EXTENSION[fmt])))


SLOPE_THRESHOLDS = {
    3: [("txtThreshA", "-5"), ("txtThreshB", "5")],
    4: [("txtThreshA", "-3"), ("txtThreshB", "3"), ("txtThreshS", "10")],
    6: [("txtThreshA", "-5"), ("txtThreshB", "-1.5"), ("txtThreshC", "1.5"), ("txtThreshD", "5"), ("txtThreshS", "10")],
}


def standin_land_facet_actions(folder, output):
    """The import wizard on the R stand-in's files in `folder` (classes named
    by "Name", the "Slopes" class, phi 0.8), the land facets to `output`."""
    step = lambda k: "frmRImport_%d" % k  # noqa: E731
    actions = [act(step(1), "pick", "lbxLayers", text="classes"), act(step(1), "pick", "lbxFields", text="Name"),
               act(step(1), "pick", "cbxValue", text="Slopes"), act(step(1), "set", "txtOutput", value=output),
               act(step(1), "press", "cmdOK")]
    for button, f in (("cmdCentroids", "Centroids"), ("cmdBinWidth", "BinWidths"), ("cmdParams", "Params"),
                      ("cmdEvalPoints", "EvalPoints")):
        actions += [act(step(2), "press", button), {"do": "file", "path": os.path.join(folder, f + ".csv")}]
    actions += [act(step(2), "press", "cmdOK"), act(step(3), "press", "cmdOK"), act(step(4), "press", "cmdLoad"),
                {"do": "file", "path": os.path.join(folder, "phi.txt")}, act(step(4), "set", "txt2", value="0.8"),
                act(step(4), "press", "cmdOK")]
    return actions


def slope_actions(classes, dem, fmt, output, radius="10", null=False, rename=True):
    form = "frmSlope%d" % classes
    middle = [act(form, "set", c, value=v) for c, v in SLOPE_THRESHOLDS[classes]]
    if rename:
        names = "frmClassNames%d" % classes
        middle += [act(form, "press", "cmdReset"), act(names, "set", "txt1", value="Valleys"),
                   act(names, "press", "cmdYes")]
    return terrain_actions(form, dem, "TPI", "Circle", "Cells", [radius], null, fmt, output, middle)


def slope_positions(p):
    runs = [(3, "dem_real", TIFF), (3, "dem_real", IMG), (3, "dem_real", GRID), (3, "dem_real", JP2),
            (3, "dem_edges", TIFF), (3, "dem_mask", JP2), (4, "dem_real", TIFF), (4, "dem_real", JP2),
            (4, "dem_nan", GRID), (6, "dem_real", TIFF), (6, "dem_real", GRID), (6, "dem_edges", IMG)]
    for classes, dem, fmt in runs:
        label = "slope%d_%s_%s" % (classes, dem[4:], {TIFF: "tif", IMG: "img", GRID: "grid", JP2: "jp2"}[fmt])
        p.add(label, "cmdSlope%d" % classes, [("raster", p.input(dem + ".tif"))],
              slope_actions(classes, dem, fmt, p.out(label, "Slope_%d%s" % (classes, EXTENSION[fmt]))))
    label = "slope6_real_null_tif"
    p.add(label, "cmdSlope6", [("raster", p.input("dem_real.tif"))],
          slope_actions(6, "dem_real", TIFF, p.out(label, "Slope_6.tif"), radius="5", null=True, rename=False))
    # JPEG is refused for class rasters: the refusal, then Cancel.
    label = "slope3_real_jpeg_refused"
    actions = slope_actions(3, "dem_real", JPEG, p.out(label, "Slope_3.jpg"))
    actions += [{"do": "msgbox", "answer": "OK", "expect": "compresses with losses"},
                act("frmSlope3", "press", "cmdCancel")]
    p.add(label, "cmdSlope3", [("raster", p.input("dem_real.tif"))], actions)
    # No report dialog after Cancel.
    drop_report(p, label)


def drop_report(p, label):
    path = os.path.join(p.runs, label, "script.json")
    with open(path) as f:
        s = json.load(f)
    s["actions"] = [a for a in s["actions"] if a != REPORT]
    with open(path, "w") as f:
        json.dump(s, f, indent=1)
        f.write("\n")


def raster_tools(p, classes, big=False, radii=("5",)):
    layers = [("raster", classes)]
    stem = os.path.splitext(os.path.basename(classes))[0]
    d = "frmDensityRaster"
    for r in radii:
        for null, fmt in ((False, TIFF), (True, GRID), (False, IMG)) if not big else ((False, TIFF),):
            label = "%sdensity_r%s%s_%s" % ("big_" if big else "", r, "_null" if null else "",
                                            EXTENSION[fmt][1:] or "grid")
            p.add(label, "cmdDensity", layers, [
                act(d, "pick", "lbxLayers", index=0), act(d, "pick", "lbxFields", text="Cover"),
                act(d, "pick", "cbxValue", text="Water"), act(d, "set", "txtCells", value=r),
                act(d, "check", "chkNull", value=null), act(d, "pick", "cbxFormat", text=fmt),
                act(d, "set", "txtOutput", value=p.out(label, "Density" + EXTENSION[fmt])), act(d, "press", "cmdOK")])
    s = "frmLayerID"
    for r in radii:
        for null, fmt in ((False, TIFF), (True, IMG), (False, GRID)) if not big else ((False, TIFF),):
            label = "%sshannon_r%s%s_%s" % ("big_" if big else "", r, "_null" if null else "",
                                            EXTENSION[fmt][1:] or "grid")
            p.add(label, "cmdShannon", layers, [
                act(s, "pick", "lbxLayers", text=stem), act(s, "set", "txtCells", value=r),
                act(s, "check", "chkNull", value=null), act(s, "pick", "cbxFormat", text=fmt),
                act(s, "set", "txtOutput", value=p.out(label, "Shannon" + EXTENSION[fmt])), act(s, "press", "cmdOK")])


def invert_and_chi_square(p):
    f = "frmInvertRaster"
    for dem, add, fmt in (("dem_real", "0.1", TIFF), ("dem_real", None, TIFF), ("dem_edges", None, TIFF),
                          ("dem_real", "2.5", GRID), ("dem_nan", "0.1", IMG)):
        label = "invert_%s_%s_%s" % (dem[4:], "add" if add else "noadd", EXTENSION[fmt][1:] or "grid")
        actions = [act(f, "pick", "cbxLayers", text=dem), act(f, "pick", "cbxFormat", text=fmt),
                   act(f, "check", "chkAdd", value=add is not None)]
        if add:
            actions.append(act(f, "set", "txtAdd", value=add))
        actions += [act(f, "set", "txtOutput", value=p.out(label, "Invert" + EXTENSION[fmt])), act(f, "press", "cmdOK")]
        p.add(label, "cmdInvert", [("raster", p.input(dem + ".tif"))], actions)
    c = "frmChiSquareRaster"
    for df, fmt in (("3", TIFF), ("5", IMG), ("3", GRID)):
        label = "chisquare_df%s_%s" % (df, EXTENSION[fmt][1:] or "grid")
        p.add(label, "cmdRasteX2Transform", [("raster", p.input("d2.tif"))], [
            act(c, "pick", "cbxLayers", text="d2"), act(c, "pick", "cbxFormat", text=fmt),
            act(c, "set", "txtDF", value=df), act(c, "set", "txtOutput", value=p.out(label, "P_vals" + EXTENSION[fmt])),
            act(c, "press", "cmdOK")])


def save_tables(form, label, p, spearman=False):
    a = []
    names = [("Means", "Means"), ("Cov", "Covariance"), ("InvCov", "Inv_Covariance"), ("Correlation", "Correlation")]
    if spearman:
        names.append(("Spearman", "Spearman_Rho"))
    for control, name in names:
        a += [act(form, "check", "chk" + control, value=True),
              act(form, "set", "txt" + control, value=p.out(label, name + ".dbf"))]
    return a


def mahalanobis(p):
    variables = [("raster", p.input("dem_real.tif")), ("raster", p.input("relief.tif"))]
    points = p.input("points.shp")
    tables = [("table", p.input("means.dbf")), ("table", p.input("cov.dbf"))]
    cov, grid = "frmCovSource", "frmGridLayers"

    def variables_step(form, interpolate=False, at_points=True):
        """The two rasters; at points, exact cell values or interpolated ones."""
        a = [act(form, "select", "lbxSingleBandLayers", text="dem_real"),
             act(form, "select", "lbxSingleBandLayers", text="relief"), act(form, "press", "cmdAdd")]
        if at_points:
            a.append(act(form, "option", "optNeighborhood" if interpolate else "optExact"))
        return a

    # From the points, with every statistics table saved.
    label = "mahal_raster_points"
    p.add(label, "cmdMahalanobis", variables + [("features", points)],
          [act(cov, "pick", "lbxPointLayers", text="points"), act(cov, "press", "cmdOptions1")] +
          save_tables("frmSaveTables", label, p) + [act("frmSaveTables", "press", "cmdOK"), act(cov, "press", "cmdOK")] +
          variables_step(grid, interpolate=True) +
          [act(grid, "set", "txtOutput", value=p.out(label, "Mahalanobis")), act(grid, "press", "cmdOK")])
    # From the selected points only.
    label = "mahal_raster_selected"
    p.add(label, "cmdMahalanobis", variables + [("features", points)],
          [act(cov, "pick", "lbxPointLayers", text="points"), act(cov, "option", "optUseSelected"),
           act(cov, "press", "cmdOK")] + variables_step(grid) +
          [act(grid, "set", "txtOutput", value=p.out(label, "Mahalanobis")), act(grid, "press", "cmdOK")],
          select=["--layer", "points", "--where", "Zone = 'north'"])
    # From the saved tables of the inputs.
    label = "mahal_raster_tables"
    p.add(label, "cmdMahalanobis", variables + tables,
          [act(cov, "option", "optExisting"), act(cov, "pick", "lbxMean", text="means"),
           act(cov, "pick", "lbxCov", text="cov"), act(cov, "press", "cmdOK"),
           act(grid, "select", "lbxSingleBandLayers", text="dem_real"),
           act(grid, "select", "lbxSingleBandLayers", text="relief"), act(grid, "press", "cmdAdd"),
           act(grid, "set", "txtOutput", value=p.out(label, "Mahalanobis")), act(grid, "press", "cmdOK")])
    # From the cells of a category.
    label = "mahal_raster_category"
    p.add(label, "cmdMahalanobis", variables + [("raster", p.input("lf", "lf_classes.tif"))],
          [act(cov, "option", "optRaster"), act(cov, "pick", "lbxLayers", text="lf_classes"),
           act(cov, "pick", "lbxFields", text="Name"), act(cov, "pick", "cbxValue", text="Slopes"),
           act(cov, "press", "cmdOptions2")] +
          save_tables("frmSaveTables", label, p) + [act("frmSaveTables", "press", "cmdOK"), act(cov, "press", "cmdOK")] +
          variables_step(grid, at_points=False) +
          [act(grid, "set", "txtOutput", value=p.out(label, "Mahalanobis")), act(grid, "press", "cmdOK")])

    # Distances at the points: a new table, a new field, an existing field.
    s, v, o = "frmCovSourceVector", "frmGridLayersBasic", "frmPointOutputOptions"
    first = [act(s, "pick", "lbxPointLayers", text="points"), act(s, "pick", "lbxMean", text="means"),
             act(s, "pick", "lbxCov", text="cov"), act(s, "press", "cmdOK")]
    outputs = {
        "table": [act(o, "option", "optNewTable"),
                  act(o, "set", "txtNewTable", value=p.out("mahal_points_table", "M_Distance_Values.dbf"))],
        "newfield": [act(o, "option", "optNewField"), act(o, "set", "txtFieldName", value="Mahal")],
        "field": [act(o, "option", "optAddToExisting"), act(o, "pick", "cbxExistingFields", text="1:  [VAL]")],
    }
    for name, output in outputs.items():
        label = "mahal_points_" + name
        p.add(label, "cmdMahalAtPoints", variables + [("features", points)] + tables,
              first + variables_step(v, interpolate=(name == "field")) + [act(v, "press", "cmdOK")] + output +
              [act(o, "press", "cmdOK")], copies=[points] if name != "table" else ())

    # Statistics matrices from the points and from a category.
    b, g, t = "frmCovSourceBasic", "frmGridLayersBasic", "frmSaveTablesGeneral"
    label = "stats_points"
    p.add(label, "cmdCovFromDatasets", variables + [("features", points)],
          [act(b, "pick", "lbxPointLayers", text="points"), act(b, "press", "cmdOK")] + variables_step(g) +
          [act(g, "press", "cmdOK")] + save_tables(t, label, p, spearman=True) + [act(t, "press", "cmdOK")])
    label = "stats_category"
    p.add(label, "cmdCovFromDatasets", variables + [("raster", p.input("lf", "lf_classes.tif"))],
          [act(b, "option", "optRaster"), act(b, "pick", "lbxLayers", text="lf_classes"),
           act(b, "pick", "lbxFields", text="Name"), act(b, "pick", "cbxValue", text="Valleys"),
           act(b, "press", "cmdOK")] + variables_step(g, at_points=False) +
          [act(g, "press", "cmdOK")] + save_tables(t, label, p, spearman=True) + [act(t, "press", "cmdOK")])


def export_for_r(p):
    e, f = "frmRasterExportLayerID", "frmRadudoruzedaLayerID"
    layers = [("raster", p.input("export", n + ".tif")) for n in ("classes", "elev", "slope", "wet")]
    layers += [("features", p.input("export", "soils.shp")), ("features", p.input("export", "clip.shp"))]
    runs = [("csv", "Comma-Delimited (*.csv)", False, False), ("dbf_combined", "dBASE (*.dbf)", True, False),
            ("csv_clip", "Comma-Delimited (*.csv)", False, True)]
    for name, fmt, combined, clip in runs:
        label = "export_" + name
        actions = [act(e, "pick", "cbxTemplate", text="classes")]
        actions += [act(e, "check", "lbxLayers", text=n, value=True) for n in ("elev", "slope", "wet")]
        actions += [act(e, "press", "cmdAdd"), act(f, "pick", "lbxLayers", text="soils"),
                    act(f, "pick", "lbxFields", text="clay"), act(f, "press", "cmdOK")]
        if combined:
            actions.append(act(e, "check", "chkAddCombined", value=True))
        if clip:
            actions += [act(e, "check", "chkClipData", value=True), act(e, "pick", "cbxClipLayer", text="clip")]
        actions += [act(e, "pick", "cbxFormat", text=fmt), act(e, "set", "txtOutput", value=p.out(label)),
                    act(e, "press", "cmdOK")]
        p.add(label, "cmdExportForR", layers, actions)


def land_facets(p):
    step = lambda k: "frmRImport_%d" % k
    r = p.input("lf", "r")
    for name, fmt, table in (("dbf", "dBASE (*.dbf)", "Cell_Stats.dbf"), ("csv", "Comma-Delimited (*.csv)",
                                                                          "Cell_Stats.csv")):
        label = "landfacet_r_" + name
        actions = [act(step(1), "pick", "lbxLayers", text="lf_classes"), act(step(1), "pick", "lbxFields", text="Name"),
                   act(step(1), "pick", "cbxValue", text="Slopes"),
                   act(step(1), "set", "txtOutput", value=p.out(label, "Dova_Zezars")),
                   act(step(1), "check", "chkAddTable", value=True), act(step(1), "pick", "cbxFormat2", text=fmt),
                   act(step(1), "set", "txtOutput2", value=p.out(label, table)), act(step(1), "press", "cmdOK")]
        for button, f in (("cmdCentroids", "Centroids"), ("cmdBinWidth", "BinWidths"), ("cmdParams", "Params"),
                          ("cmdEvalPoints", "EvalPoints")):
            actions += [act(step(2), "press", button), {"do": "file", "path": os.path.join(r, f + ".csv")}]
        actions += [act(step(2), "press", "cmdOK"),
                    act(step(3), "assert", "cbxLayers1", property="Text", equals="dem_real......RASTER"),
                    act(step(3), "press", "cmdOK"), act(step(4), "press", "cmdLoad"),
                    {"do": "file", "path": os.path.join(r, "Fuzziness.txt")}, act(step(4), "press", "cmdOK")]
        p.add(label, "cmdImportFromR",
              [("raster", p.input("lf", "lf_classes.tif")), ("raster", p.input("dem_real.tif")),
               ("raster", p.input("relief.tif"))], actions, needs=[os.path.join(r, "Centroids.csv")])
    # bench/peer_land_facet.py's stand-in for R: 8 clusters of 6 variables.
    label = "landfacet_standin"
    lf8 = p.input("lf8")
    actions = standin_land_facet_actions(lf8, p.out(label, "Dova_Zezars"))
    p.add(label, "cmdImportFromR",
          [("raster", os.path.join(lf8, "classes.tif"))] +
          [("raster", os.path.join(lf8, "v%d.tif" % j)) for j in range(1, 7)], actions)


def termini(p):
    t = "frmIdentifyTermini"
    for name, threshold, size in (("t1_s30", "1", "30"), ("t0_s0", "0.5", "0")):
        label = "termini_" + name
        p.add(label, "cmdTermini",
              [("raster", p.input("termini", "noise.tif")), ("features", p.input("termini", "blocks.shp"))],
              [act(t, "pick", "cbxLayers", text="noise"), act(t, "set", "txtDataThreshold", value=threshold),
               act(t, "pick", "cbxPolygons", text="blocks"), act(t, "set", "txtThreshold", value=size),
               act(t, "set", "txtOutput", value=p.out(label, "Termini.shp")), act(t, "press", "cmdOK")])


def big(p):
    dem = p.input("big", "dem_4096.tif")
    for r in ("10", "25"):
        label = "big_tpi_c" + r
        p.add(label, "cmdTPI", [("raster", dem)],
              terrain_actions("frmBasicTPI", "dem_4096", "TPI", "Circle", "Cells", [r], False, TIFF,
                              p.out(label, "TPI.tif")))
    raster_tools(p, p.input("big", "classes_4096.tif"), big=True, radii=("10",))


def main(argv):
    if len(argv) not in (3, 4) or (len(argv) == 4 and argv[3] != "--big"):
        sys.exit(__doc__)
    p = Plan(os.path.abspath(argv[1]), os.path.abspath(argv[2]))
    tpi(p)
    slope_positions(p)
    raster_tools(p, p.input("classes.tif"))
    invert_and_chi_square(p)
    mahalanobis(p)
    export_for_r(p)
    land_facets(p)
    termini(p)
    if len(argv) == 4:
        big(p)
    p.finish()


if __name__ == "__main__":
    main(sys.argv)
