#!/usr/bin/env bash
# Times the load of a 200,000-line Eval Points file in one run: the reader of
# the import wizard's step 2 (ImportEvalPointsBench), the same load inside a
# quarnel-host run of the wizard (less a run that cancels without loading),
# and R's read.csv of the file; then prints the ratios.
#   bench/peer_read_evalpoints.sh BUILD_DIR [LINES] [VARIABLES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: peer_read_evalpoints.sh BUILD_DIR [LINES] [VARIABLES]}" && pwd)
lines=${2:-200000}
vars=${3:-6}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/EvalPoints.csv

Rscript --vanilla - "$file" "$lines" "$vars" <<'R'
a <- commandArgs(TRUE); n <- as.integer(a[2]); k <- as.integer(a[3])
set.seed(3)
ev <- matrix(rnorm(n * k, sd = 2), n, k, dimnames = list(NULL, paste0("var", seq_len(k))))
write.csv(ev, a[1], row.names = FALSE)
R
echo "# $file: $(wc -l <"$file") lines, $vars variables, $(du -h "$file" | cut -f1) ($(nproc) processors)"

QUARNEL_BENCH_EVALPOINTS=$file "$build/bin/ImportEvalPointsBench" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$work/reader.json"
/usr/bin/python3 - "$work/reader.json" >"$work/times.txt" <<'PY'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        print(f"reader {b['real_time'] / 1000.0:.4f}")
PY

# The host: step 1 filled, then step 2 loads the file (or not) and cancels.
/usr/bin/python3 - "$work" <<'PY'
import json, sys
import numpy as np
from osgeo import gdal
gdal.UseExceptions()
w = sys.argv[1]
ds = gdal.GetDriverByName("GTiff").Create(w + "/classes.tif", 4, 4, 1, gdal.GDT_Int32)
ds.SetGeoTransform((0, 30, 0, 120, 0, -30))
ds.GetRasterBand(1).WriteArray(np.array([[1, 2] * 2] * 4, dtype=np.int32))
rat = gdal.RasterAttributeTable()
rat.CreateColumn("Value", gdal.GFT_Integer, gdal.GFU_MinMax)
for i, v in enumerate([1, 2]):
    rat.SetValueAsInt(i, 0, v)
ds.GetRasterBand(1).SetDefaultRAT(rat)
ds = None
def act(form, verb, control, **kw):
    return dict(form=form, do=verb, control=control, **kw)
step1 = [act("frmRImport_1", "pick", "lbxLayers", index=0), act("frmRImport_1", "pick", "lbxFields", text="Value"),
         act("frmRImport_1", "pick", "cbxValue", text="2"), act("frmRImport_1", "press", "cmdOK")]
load = [act("frmRImport_2", "press", "cmdEvalPoints"), {"do": "file", "path": w + "/EvalPoints.csv"},
        act("frmRImport_2", "assert", "cmdClearEvalPoints", property="Visible", equals=True)]
cancel = [act("frmRImport_2", "press", "cmdCancel")]
json.dump({"actions": step1 + load + cancel}, open(w + "/load.json", "w"))
json.dump({"actions": step1 + cancel}, open(w + "/skip.json", "w"))
PY
"$build/bin/quarnel-host" new "$work/map.json" --raster "$work/classes.tif" >/dev/null
host="$build/bin/quarnel-host run $work/map.json --command Quarnel.cmdImportFromR --script"
$host "$work/load.json" >/dev/null
cat >"$work/read.R" <<R
invisible(read.csv("$file"))
R
hyperfine --warmup 1 --runs 5 --export-json "$work/hf.json" -N \
  "$host $work/load.json" "$host $work/skip.json" "Rscript --vanilla $work/read.R" "Rscript --vanilla -e 0" \
  >/dev/null
/usr/bin/python3 - "$work/hf.json" >>"$work/times.txt" <<'PY'
import json, sys
r = [b["median"] for b in json.load(open(sys.argv[1]))["results"]]
print(f"host_load {r[0] - r[1]:.4f}")
print(f"host_run_with_load {r[0]:.4f}")
print(f"R_read.csv {r[2] - r[3]:.4f}")
print(f"R_run_with_read.csv {r[2]:.4f}")
PY
Rscript --vanilla -e "f <- '$file'; t <- replicate(5, system.time(read.csv(f))[['elapsed']]); cat('R_read.csv_in_R', median(t), '\n')" \
  >>"$work/times.txt"

/usr/bin/python3 - "$work/times.txt" <<'PY'
import sys
t = {k: float(v) for k, v in (l.split() for l in open(sys.argv[1]) if l.strip())}
for k, v in t.items():
    print(f"{k:24s} {v:8.4f} s")
print("# R's time / Quarnel's time (above 1: Quarnel is faster)")
print(f"{'reader vs read.csv in R':40s} {t['R_read.csv_in_R'] / t['reader']:6.2f}x")
print(f"{'host load vs read.csv, start-up removed':40s} {t['R_read.csv'] / t['host_load']:6.2f}x")
print(f"under one second in the wizard: {'yes' if t['host_load'] < 1.0 else 'NO'}")
PY
