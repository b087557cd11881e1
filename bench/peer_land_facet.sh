#!/usr/bin/env bash
# Times the land-facet classification (category 2 of a SIZE x SIZE template,
# 6 float variables, 8 clusters, 1,000 evaluation points, no cell table): the
# whole "Land Facet Clusters from 'R'..." command through quarnel-host run,
# against a vectorised NumPy classification of the same arrays
# (peer_land_facet.py classify), in one run. Inputs and the map document are
# made untimed; one untimed round first checks the GRID against NumPy's.
#   bench/peer_land_facet.sh BUILD_DIR [SIZE]   (RUNS=n: timed runs, default 3)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: peer_land_facet.sh BUILD_DIR [SIZE]}" && pwd)
size=${2:-4096}
host=$build/bin/quarnel-host
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "# template ${size} x ${size}, 6 float variables, 8 clusters, 1000 evaluation points ($(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg))"
/usr/bin/python3 "$here/peer_land_facet.py" inputs "$work/in" "$size"
args=(new "$work/map.json" --raster "$work/in/classes.tif")
for j in 1 2 3 4 5 6; do args+=(--raster "$work/in/v$j.tif"); done
"$host" "${args[@]}" >/dev/null
mkdir -p "$work/out"
cat >"$work/script.json" <<JSON
{ "clock": "real",
  "actions": [
    { "form": "frmRImport_1", "do": "pick", "control": "lbxLayers", "text": "1]  classes" },
    { "form": "frmRImport_1", "do": "pick", "control": "lbxFields", "text": "Name" },
    { "form": "frmRImport_1", "do": "pick", "control": "cbxValue", "text": "Slopes" },
    { "form": "frmRImport_1", "do": "set", "control": "txtOutput", "value": "$work/out/Dova_Zezars" },
    { "form": "frmRImport_1", "do": "press", "control": "cmdOK" },
    { "form": "frmRImport_2", "do": "press", "control": "cmdCentroids" },
    { "do": "file", "path": "$work/in/Centroids.csv" },
    { "form": "frmRImport_2", "do": "press", "control": "cmdBinWidth" },
    { "do": "file", "path": "$work/in/BinWidths.csv" },
    { "form": "frmRImport_2", "do": "press", "control": "cmdParams" },
    { "do": "file", "path": "$work/in/Params.csv" },
    { "form": "frmRImport_2", "do": "press", "control": "cmdEvalPoints" },
    { "do": "file", "path": "$work/in/EvalPoints.csv" },
    { "form": "frmRImport_2", "do": "press", "control": "cmdOK" },
    { "form": "frmRImport_3", "do": "press", "control": "cmdOK" },
    { "form": "frmRImport_4", "do": "press", "control": "cmdLoad" },
    { "do": "file", "path": "$work/in/phi.txt" },
    { "form": "frmRImport_4", "do": "set", "control": "txt2", "value": "0.8" },
    { "form": "frmRImport_4", "do": "press", "control": "cmdOK" },
    { "form": "frmReportDialog", "do": "press", "control": "cmdOK" } ] }
JSON
prep="rm -rf $work/out && mkdir $work/out && cp $work/map.json $work/run.json"
eval "$prep"
/usr/bin/time -f "%M" -o "$work/peak" "$host" run "$work/run.json" --command Quarnel.cmdImportFromR \
  --script "$work/script.json" >"$work/report.txt"
/usr/bin/python3 "$here/peer_land_facet.py" classify "$work/in" "$work/numpy.tif"
echo "# checked: $(/usr/bin/python3 "$here/peer_land_facet.py" compare "$work/in" "$work/numpy.tif" "$work/out/Dova_Zezars"); quarnel peak $(($(cat "$work/peak") / 1024)) MB"

hyperfine --runs "${RUNS:-3}" --show-output --export-json "$work/times.json" \
  -n quarnel --prepare "$prep" \
  "$host run $work/run.json --command Quarnel.cmdImportFromR --script $work/script.json" \
  -n numpy "/usr/bin/python3 $here/peer_land_facet.py classify $work/in $work/numpy.tif" >"$work/runs.txt" 2>&1 ||
  { grep -B2 -A6 "Description\|Error" "$work/runs.txt" | head -40; exit 1; }

/usr/bin/python3 - "$work/times.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
for name in ("quarnel", "numpy"):
    print("%-8s %7.2f s  (+- %.2f)" % (name, r[name]["mean"], r[name]["stddev"] or 0))
print("ratio quarnel / numpy: %.2f" % (r["quarnel"]["mean"] / r["numpy"]["mean"]))
PY
