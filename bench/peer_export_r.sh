#!/usr/bin/env bash
# Times the export for R on a 2048 x 2048 template of 8 categories with three
# float rasters on its grid, in one run against its peers (inputs and map
# document made untimed):
#   comma-delimited: quarnel-host run vs a NumPy script writing the same text
#                    (peer_export_r_numpy.py, np.savetxt);
#   dBASE:           quarnel-host run vs ogr2ogr turning those comma-delimited
#                    files into dBASE tables, and vs the command's own
#                    comma-delimited export of the same cells (target: at
#                    most 2x).
# The tables are checked first: every comma-delimited file byte for byte equal
# to NumPy's, every dBASE table with the rows of its comma-delimited twin.
#   bench/peer_export_r.sh BUILD_DIR [SIZE]   (RUNS=n: timed runs of each, default 3)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: peer_export_r.sh BUILD_DIR [SIZE]}" && pwd)
size=${2:-2048}
host=$build/bin/quarnel-host
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "# template ${size} x ${size}, 8 categories, 3 float rasters ($(nproc) processors)"
/usr/bin/python3 "$here/peer_export_r_inputs.py" "$work/in" "$size"
"$host" new "$work/map.json" --raster "$work/in/classes.tif" --raster "$work/in/elev.tif" \
  --raster "$work/in/slope.tif" --raster "$work/in/wet.tif" >/dev/null

script() { # FORMAT OUT
  cat <<JSON
{ "clock": "real",
  "actions": [
    { "form": "frmRasterExportLayerID", "do": "pick", "control": "cbxTemplate", "text": "classes" },
    { "form": "frmRasterExportLayerID", "do": "check", "control": "lbxLayers", "index": 0, "value": true },
    { "form": "frmRasterExportLayerID", "do": "check", "control": "lbxLayers", "index": 1, "value": true },
    { "form": "frmRasterExportLayerID", "do": "check", "control": "lbxLayers", "index": 2, "value": true },
    { "form": "frmRasterExportLayerID", "do": "pick", "control": "cbxFormat", "text": "$1" },
    { "form": "frmRasterExportLayerID", "do": "set", "control": "txtOutput", "value": "$2/" },
    { "form": "frmRasterExportLayerID", "do": "press", "control": "cmdOK" },
    { "form": "frmReportDialog", "do": "press", "control": "cmdOK" } ] }
JSON
}
script "Comma-Delimited (*.csv)" "$work/q_csv" >"$work/csv.json"
script "dBASE (*.dbf)" "$work/q_dbf" >"$work/dbf.json"
cat >"$work/ogr2ogr.sh" <<SH
for f in "$work"/np/*.csv; do
  ogr2ogr -f "ESRI Shapefile" -oo AUTODETECT_TYPE=YES "$work/o_dbf/\$(basename "\$f" .csv).dbf" "\$f"
done
SH
# Each run starts from a copy of the map document (dBASE runs add tables to it)
# and empty output folders.
prep() { echo "rm -rf $work/$1 && mkdir $work/$1 && cp $work/map.json $work/run.json"; }

# One untimed round that the checks read.
for d in q_csv q_dbf np o_dbf; do mkdir -p "$work/$d"; done
cp "$work/map.json" "$work/run.json"
"$host" run "$work/run.json" --command Quarnel.cmdExportForR --script "$work/csv.json" >/dev/null
cp "$work/map.json" "$work/run.json"
"$host" run "$work/run.json" --command Quarnel.cmdExportForR --script "$work/dbf.json" >/dev/null
/usr/bin/python3 "$here/peer_export_r_numpy.py" "$work/in" "$work/np"
bash "$work/ogr2ogr.sh"
rows=0
for f in "$work"/np/*.csv; do
  name=$(basename "$f" .csv)
  cmp -s "$f" "$work/q_csv/$name.csv" || { echo "$name.csv differs from NumPy's" >&2; exit 1; }
  want=$(($(wc -l <"$f") - 1))
  got=$(ogrinfo -ro -so -al "$work/q_dbf/$name.dbf" | sed -n 's/^Feature Count: //p')
  [ "$want" = "$got" ] || { echo "$name.dbf has $got rows, $want expected" >&2; exit 1; }
  rows=$((rows + want))
done
echo "# checked: $(ls "$work"/np/*.csv | wc -l) tables, $rows rows, comma-delimited byte for byte"

before=$(cut -d' ' -f1 /proc/loadavg)
hyperfine --runs "${RUNS:-3}" --style none --export-json "$work/times.json" \
  -n quarnel_csv --prepare "$(prep q_csv)" \
  "$host run $work/run.json --command Quarnel.cmdExportForR --script $work/csv.json" \
  -n numpy_csv --prepare "rm -rf $work/np && mkdir $work/np" \
  "/usr/bin/python3 $here/peer_export_r_numpy.py $work/in $work/np" \
  -n quarnel_dbf --prepare "$(prep q_dbf)" \
  "$host run $work/run.json --command Quarnel.cmdExportForR --script $work/dbf.json" \
  -n ogr2ogr_dbf --prepare "rm -rf $work/o_dbf && mkdir $work/o_dbf" \
  "bash $work/ogr2ogr.sh" >/dev/null

/usr/bin/python3 - "$work/times.json" "$before" "$(cut -d' ' -f1 /proc/loadavg)" <<'PY'
import json, sys
t = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
print(f"# 1-minute load average {sys.argv[2]} at the start, {sys.argv[3]} at the end")
for k, v in t.items():
    print(f"{k:14s} {v:8.3f} s (median)")
print("# peer time / quarnel time (above 1: quarnel is faster)")
print(f"comma-delimited vs NumPy   {t['numpy_csv'] / t['quarnel_csv']:6.2f}x")
print(f"dBASE vs ogr2ogr           {t['ogr2ogr_dbf'] / t['quarnel_dbf']:6.2f}x")
print(f"quarnel dBASE / quarnel comma-delimited (target <= 2)  {t['quarnel_dbf'] / t['quarnel_csv']:6.2f}")
PY
