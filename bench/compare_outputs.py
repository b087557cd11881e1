#!/usr/bin/python3
"""Compares two trees of bench/tool_outputs.sh file by file, and the peak
memory of their runs.

    compare_outputs.py OUT_A OUT_B [--memory-tolerance PERCENT] [--differences-only]

Every file under either tree is compared with the file of the same relative
path in the other and gets one line:

  same                       byte for byte
  same (normalised: WHY)     equal once the parts named are set aside (below)
  DIFFERS                    and for a raster whose bytes differ, whether its
                             cells (every band, as GDAL reads them) are equal
  only in A / only in B

What is set aside, and why (each differs between two runs of one build, or
between trees made in two folders, for a reason of its own):
  - the tree's own folder (as its host.txt records it) in every text: the
    reports, the map documents and the harness's files name the absolute
    paths of the runs;
  - in reports (report.txt, stderr.txt), the lines with a date, a clock time
    or an elapsed time;
  - in a dBASE file (.dbf), bytes 1-3 of the header: the day it was written
    (the year since 1900, the month, the day), which the format requires;
  - in the map document of a density run, the colour ramp of its layer: it
    runs from white to a colour drawn at random (seeded from the clock);
  - time.txt (the figures of /usr/bin/time, compared as memory below),
    host.txt (the machine and settings: a difference there is warned of) and
    the inputs' checksum stamps (inputs/*.sha256: the inputs are compared
    themselves).

Then, for each run of runs.tsv: the exit statuses, which must be equal, and
the peak memory, B / A, flagged when it is off by more than the tolerance
(default 5 %). Wall times are printed, never judged. Exits 1 when any file
differs or is missing, an exit status differs or a peak memory is flagged;
0 otherwise.
"""
import argparse
import json
import os
import re
import sys

from osgeo import gdal

gdal.UseExceptions()
gdal.SetCacheMax(256 << 20)

RASTERS = (".tif", ".img", ".jpg", ".jp2")
REPORTS = ("report.txt", "stderr.txt", "new.txt", "select.txt")
HARNESS_TEXTS = ("script.json", "new.args", "copy.list", "select.args", "command", "plan.txt", "skip")
ROOT = "<OUT>"

WEEKDAY = r"(Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday)"
MONTH = r"(January|February|March|April|May|June|July|August|September|October|November|December)"
TIMED = re.compile(r"%s|%s\s+\d{1,2},\s+\d{4}|\b\d{1,2}:\d{2}(:\d{2})?\s*([AP]M)?\b|elapsed|\d{4}-\d{2}-\d{2}" %
                   (WEEKDAY, MONTH), re.IGNORECASE)


def walk(root):
    found = set()
    for folder, _, files in os.walk(root):
        for name in files:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def ignored(rel):
    name = os.path.basename(rel)
    if name == "time.txt":
        return "the figures of /usr/bin/time (peak memory compared below)"
    if rel.startswith("inputs" + os.sep) and name.endswith(".sha256"):
        return "checksums of the inputs (the inputs are compared themselves)"
    if rel == "runs.tsv":
        return "compared run by run below"
    if rel == "host.txt":
        return "the machine and settings of the run, printed below"
    return None


def text_of(path, root):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "surrogateescape").replace(root, ROOT)


def report_lines(path, root):
    lines = text_of(path, root).splitlines()
    kept = [line for line in lines if not TIMED.search(line)]
    return kept, len(lines) - len(kept)


def document(path, root):
    """The map document as canonical JSON, and what was set aside."""
    with open(path, "rb") as f:
        raw = f.read().decode("utf-8", "surrogateescape")
    try:
        doc = json.loads(raw.replace(json.dumps(root)[1:-1], ROOT))
    except ValueError:
        return raw.replace(root, ROOT), []
    notes = []
    command = os.path.join(os.path.dirname(path), "command")
    if os.path.exists(command) and open(command).read().strip() == "Quarnel.cmdDensity":
        # The density layer's ramp runs from white to a colour drawn at random
        # (seeded from the clock), as the manual says.
        out = ROOT + "/runs/" + os.path.basename(os.path.dirname(path)) + "/out"
        for m in doc.get("maps", []):
            for layer in m.get("layers", []):
                renderer = layer.get("renderer")
                if layer.get("dataSource", {}).get("workspace") == out and isinstance(renderer, dict) \
                        and "ramp" in renderer:
                    renderer["ramp"] = "<%d colours from white to one drawn at random>" % len(renderer["ramp"])
                    notes.append("the density layer's random colour ramp")
    return json.dumps(doc, sort_keys=True, indent=0), notes


def dbf_bytes(path):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if len(data) >= 4:
        data[1:4] = b"\0\0\0"
    return bytes(data)


def dataset_of(rel, tree):
    """The raster a file belongs to: itself, or the GRID folder it lies in."""
    path = os.path.join(tree, rel)
    if rel.lower().endswith(RASTERS):
        return path
    if rel.endswith(".adf"):
        return os.path.dirname(path)
    return None


def cells_differ(a, b):
    """None when every band's cells, NoData and type are equal; else what differs."""
    try:
        da, db = gdal.Open(a), gdal.Open(b)
    except RuntimeError as e:
        return "unreadable: %s" % e
    if (da.RasterXSize, da.RasterYSize, da.RasterCount) != (db.RasterXSize, db.RasterYSize, db.RasterCount):
        return "size or band count"
    for k in range(1, da.RasterCount + 1):
        ba, bb = da.GetRasterBand(k), db.GetRasterBand(k)
        if ba.DataType != bb.DataType or ba.GetNoDataValue() != bb.GetNoDataValue():
            return "band %d type or NoData" % k
        step = 256
        for y in range(0, da.RasterYSize, step):
            h = min(step, da.RasterYSize - y)
            if ba.ReadRaster(0, y, da.RasterXSize, h) != bb.ReadRaster(0, y, da.RasterXSize, h):
                return "band %d cells in rows %d..%d" % (k, y, y + h - 1)
            ma, mb = ba.GetMaskBand(), bb.GetMaskBand()
            if ma.ReadRaster(0, y, da.RasterXSize, h) != mb.ReadRaster(0, y, da.RasterXSize, h):
                return "band %d mask in rows %d..%d" % (k, y, y + h - 1)
    return None


def recorded_root(tree):
    """The folder the tree was made in (host.txt), which its texts name: the
    tree may have been moved since."""
    try:
        with open(os.path.join(tree, "host.txt")) as f:
            for line in f:
                if line.startswith("out "):
                    return line[4:].rstrip("\n")
    except OSError:
        pass
    return tree


def compare_file(rel, a_tree, b_tree):
    """(same, what) for a file present in both trees."""
    a, b = os.path.join(a_tree, rel), os.path.join(b_tree, rel)
    a_root, b_root = recorded_root(a_tree), recorded_root(b_tree)
    name = os.path.basename(rel)
    if name in REPORTS:
        (la, na), (lb, nb) = report_lines(a, a_root), report_lines(b, b_root)
        if la == lb:
            return True, "same (normalised: the tree's folder, %d timed line(s))" % na if na or nb else \
                "same (normalised: the tree's folder)"
        first = next((i for i, (x, y) in enumerate(zip(la, lb)) if x != y), min(len(la), len(lb)))
        return False, "DIFFERS at kept line %d: %r / %r" % (first + 1, la[first] if first < len(la) else "<end>",
                                                          lb[first] if first < len(lb) else "<end>")
    if name == "map.json":
        (da, notes), (db, _) = document(a, a_root), document(b, b_root)
        same = da == db
        return same, "same (normalised: %s)" % ", ".join(["the tree's folder"] + notes) if same else \
            "DIFFERS (map document)"
    if name in HARNESS_TEXTS:
        same = text_of(a, a_root) == text_of(b, b_root)
        return same, "same (normalised: the tree's folder)" if same else "DIFFERS (harness file: another plan?)"
    if name.lower().endswith(".dbf"):
        with open(a, "rb") as fa, open(b, "rb") as fb:
            whole = fa.read() == fb.read()
        if whole:
            return True, "same"
        same = dbf_bytes(a) == dbf_bytes(b)
        return same, "same (normalised: the day in the dBASE header)" if same else "DIFFERS"
    with open(a, "rb") as fa, open(b, "rb") as fb:
        if fa.read() == fb.read():
            return True, "same"
    raster_a, raster_b = dataset_of(rel, a_tree), dataset_of(rel, b_tree)
    if raster_a:
        why = cells_differ(raster_a, raster_b)
        return False, "DIFFERS (bytes; cells equal)" if why is None else "DIFFERS (bytes; cells differ: %s)" % why
    return False, "DIFFERS"


def read_runs(path):
    runs = {}
    if not os.path.exists(path):
        return runs
    with open(path) as f:
        next(f, None)
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) >= 4:
                runs[parts[0]] = parts[1:4]
    return runs


def compare_hosts(a_root, b_root):
    """Warns when the settings the peak memory depends on differ."""
    def settings(root):
        try:
            with open(os.path.join(root, "host.txt")) as f:
                return dict(line.rstrip("\n").split(" ", 1) for line in f if " " in line)
        except OSError:
            return {}
    ha, hb = settings(a_root), settings(b_root)
    for key in sorted(set(ha) | set(hb)):
        if key not in ("build", "out") and ha.get(key) != hb.get(key):
            print("# WARNING: %s %s / %s: the peak memory is comparable only on the same machine and settings" %
                  (key, ha.get(key, "?"), hb.get(key, "?")))


def compare_runs(a_root, b_root, tolerance, differences_only):
    ra, rb = read_runs(os.path.join(a_root, "runs.tsv")), read_runs(os.path.join(b_root, "runs.tsv"))
    bad = 0
    print("# runs: label, exit A/B, seconds A/B, peak MB A/B, peak B/A")
    for label in list(ra) + [k for k in rb if k not in ra]:
        if label not in ra or label not in rb:
            print("%-28s only in %s" % (label, "A" if label in ra else "B"))
            bad += 1
            continue
        (ea, sa, pa), (eb, sb, pb) = ra[label], rb[label]
        flags = []
        if ea != eb:
            flags.append("EXIT DIFFERS")
        ratio = ""
        try:
            r = float(pb) / float(pa)
            ratio = "%.3f" % r
            if abs(r - 1.0) * 100.0 > tolerance:
                flags.append("PEAK MEMORY %+.1f %%" % ((r - 1.0) * 100.0))
        except (ValueError, ZeroDivisionError):
            pass
        bad += bool(flags)
        if flags or not differences_only:
                print("%-28s exit %s/%s  %6s/%-6s s  %7s/%-7s MB  %6s %s" % (label, ea, eb, sa, sb, pa, pb, ratio,
                                                                         " ".join(flags)))
    return bad


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("a")
    p.add_argument("b")
    p.add_argument("--memory-tolerance", type=float, default=5.0, metavar="PERCENT")
    p.add_argument("--differences-only", action="store_true", help="print only the files that differ")
    args = p.parse_args()
    a_root, b_root = os.path.abspath(args.a), os.path.abspath(args.b)
    files_a, files_b = walk(a_root), walk(b_root)
    differ = same = 0
    set_aside = {}
    for rel in sorted(files_a | files_b):
        why = ignored(rel)
        if why:
            set_aside.setdefault(why, []).append(rel)
            continue
        if rel not in files_a or rel not in files_b:
            print("%s: ONLY IN %s" % (rel, "A" if rel in files_a else "B"))
            differ += 1
            continue
        ok, what = compare_file(rel, a_root, b_root)
        if not ok or not args.differences_only:
            print("%s: %s" % (rel, what))
        same += ok
        differ += not ok
    for why, rels in set_aside.items():
        print("# not compared: %d file(s) (%s), such as %s" % (len(rels), why, rels[0]))
    compare_hosts(a_root, b_root)
    bad_runs = compare_runs(a_root, b_root, args.memory_tolerance, args.differences_only)
    print("# %d files same, %d differ; %d runs flagged (exit status or peak memory beyond %.1f %%)" %
          (same, differ, bad_runs, args.memory_tolerance))
    sys.exit(1 if differ or bad_runs else 0)


if __name__ == "__main__":
    main()
