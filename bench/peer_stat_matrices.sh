#!/usr/bin/env bash
# Times the statistics matrices command on one category of a categorical
# raster (two Float32 variables: means, covariance, correlation and Spearman
# tables), in one run against R reading the same samples from a
# comma-delimited file and computing colMeans, cov, cor and
# cor(method = "spearman") (the samples and the map document are made
# untimed). Checks that the command's Spearman table equals R's to 1e-9 and
# prints each time, the ratio and the 1-minute load as each started.
#   bench/peer_stat_matrices.sh BUILD_DIR [SIZE ...]
# The default sizes 2048 and 6144 give about 524,000 and 4.7 million cells
# in the category (one of 8 in patches of 64 x 64 cells).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: peer_stat_matrices.sh BUILD_DIR [SIZE ...]}" && pwd)
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(2048 6144)
host=$build/bin/quarnel-host
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results=$work/results.txt
load() { cut -d' ' -f1 /proc/loadavg; }

cat >"$work/peer.R" <<'R'
args <- commandArgs(trailingOnly = TRUE)
x <- read.csv(args[1])
m <- colMeans(x)
s <- cov(x)
r <- cor(x)
rho <- cor(x, method = "spearman")
write.table(format(rho, digits = 17), args[2], col.names = FALSE, row.names = FALSE, quote = FALSE)
R

for size in "${sizes[@]}"; do
  run=$work/$size
  mkdir -p "$run/out"
  /usr/bin/python3 "$here/peer_export_r_inputs.py" "$run/in" "$size"
  # The samples R reads: elev and slope at the cells of category 3 where
  # both have a value, in row order (the command's order), each with the
  # 9 digits that tell Float32 cells apart.
  cells=$(/usr/bin/python3 - "$run/in" "$run/samples.csv" <<'PY'
import sys
import numpy as np
from osgeo import gdal
folder, out = sys.argv[1:]
c = gdal.Open(f"{folder}/classes.tif").ReadAsArray()
e = gdal.Open(f"{folder}/elev.tif").ReadAsArray().astype(np.float64)
s = gdal.Open(f"{folder}/slope.tif").ReadAsArray().astype(np.float64)
keep = (c == 3) & (e != -9999) & (s != -9999)
with open(out, "w") as f:
    f.write("elev,slope\n")
    np.savetxt(f, np.column_stack([e[keep], s[keep]]), delimiter=",", fmt="%.9g")
print(int(keep.sum()))
PY
)
  "$host" new "$run/map.json" --raster "$run/in/classes.tif" --raster "$run/in/elev.tif" \
    --raster "$run/in/slope.tif" >/dev/null
  cat >"$run/script.json" <<JSON
{ "clock": "real", "actions": [
 {"form": "frmCovSourceBasic", "do": "option", "control": "optRaster"},
 {"form": "frmCovSourceBasic", "do": "pick", "control": "lbxLayers", "index": 0},
 {"form": "frmCovSourceBasic", "do": "pick", "control": "lbxFields", "text": "Value"},
 {"form": "frmCovSourceBasic", "do": "pick", "control": "cbxValue", "text": "3"},
 {"form": "frmCovSourceBasic", "do": "press", "control": "cmdOK"},
 {"form": "frmGridLayersBasic", "do": "select", "control": "lbxSingleBandLayers", "index": 1},
 {"form": "frmGridLayersBasic", "do": "select", "control": "lbxSingleBandLayers", "index": 2},
 {"form": "frmGridLayersBasic", "do": "press", "control": "cmdAdd"},
 {"form": "frmGridLayersBasic", "do": "press", "control": "cmdOK"},
 {"form": "frmSaveTablesGeneral", "do": "check", "control": "chkMeans"},
 {"form": "frmSaveTablesGeneral", "do": "set", "control": "txtMeans", "value": "$run/out/Means"},
 {"form": "frmSaveTablesGeneral", "do": "check", "control": "chkCov"},
 {"form": "frmSaveTablesGeneral", "do": "set", "control": "txtCov", "value": "$run/out/Covariance"},
 {"form": "frmSaveTablesGeneral", "do": "check", "control": "chkCorrelation"},
 {"form": "frmSaveTablesGeneral", "do": "set", "control": "txtCorrelation", "value": "$run/out/Correlation"},
 {"form": "frmSaveTablesGeneral", "do": "check", "control": "chkSpearman"},
 {"form": "frmSaveTablesGeneral", "do": "set", "control": "txtSpearman", "value": "$run/out/Spearman_Rho"},
 {"form": "frmSaveTablesGeneral", "do": "press", "control": "cmdOK"},
 {"form": "frmReportDialog", "do": "press", "control": "cmdOK"} ] }
JSON
  for who in quarnel R; do
    before=$(load)
    start=$(date +%s.%N)
    if [ $who = quarnel ]; then
      "$host" run "$run/map.json" --command Quarnel.cmdCovFromDatasets --script "$run/script.json" >"$run/report.txt"
    else
      Rscript "$work/peer.R" "$run/samples.csv" "$run/rho.txt"
    fi
    end=$(date +%s.%N)
    echo "${who}_$size $(echo "$end - $start" | bc) $before $cells" >>"$results"
  done
  /usr/bin/python3 - "$run/out/Spearman_Rho.dbf" "$run/rho.txt" <<'PY'
import sys
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
ours = [[f.GetField(i) for i in range(f.GetFieldCount())] for f in ds.GetLayer()]
r = [[float(v) for v in line.split()] for line in open(sys.argv[2])]
worst = max(abs(a - b) for ra, rb in zip(ours, r) for a, b in zip(ra, rb))
print(f"# Spearman against R: largest difference {worst:.2e}")
sys.exit(0 if worst <= 1e-9 and len(ours) == len(r) == 2 else 1)
PY
  rm -rf "$run"
done

/usr/bin/python3 - "$results" "$(nproc)" <<'PY'
import sys
rows = [line.split() for line in open(sys.argv[1])]
t = {r[0]: float(r[1]) for r in rows}
print(f"# whole processes, one run, {sys.argv[2]} processors (load: 1-minute load average as each started)")
for label, seconds, load, cells in rows:
    print(f"{label:16s} {float(seconds):8.2f} s  {int(cells):>9,d} cells  load {load}")
for label in t:
    if label.startswith("quarnel_"):
        size = label.split("_")[1]
        print(f"quarnel / R at {size} x {size}: {t[label] / t['R_' + size]:5.2f}")
PY
