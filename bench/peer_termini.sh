#!/usr/bin/env bash
# Times the corridor termini command on a 4096 x 4096 raster of correlated
# noise whose threshold gives more than 50,000 regions in two wildland
# blocks, in one run against GRASS over the same masked cells:
#   quarnel: quarnel-host run of "Identify Termini Polygons..." (dialog
#            answered by a script, size threshold 0: every region is kept);
#   GRASS:   r.clump -d (8-connected) and r.stats -a on the candidate cells
#            inside the blocks (the import and the mask are not timed).
# The number of termini and their total area must agree.
#   bench/peer_termini.sh BUILD_DIR [SIZE] [THRESHOLD]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: peer_termini.sh BUILD_DIR [SIZE] [THRESHOLD]}" && pwd)
size=${2:-4096}
threshold=${3:-1}
host=$build/bin/quarnel-host
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

regions=$(/usr/bin/python3 "$here/peer_termini_inputs.py" "$work/in" "$size" "$threshold")
echo "# ${size} x ${size} cells, threshold ${threshold}: ${regions} regions in the blocks ($(nproc) processors)"
"$host" new "$work/map.json" --raster "$work/in/noise.tif" --features "$work/in/blocks.shp" >/dev/null
mkdir "$work/out"
cat >"$work/script.json" <<JSON
{ "clock": "real",
  "actions": [
    { "form": "frmIdentifyTermini", "do": "pick", "control": "cbxLayers", "text": "noise" },
    { "form": "frmIdentifyTermini", "do": "set", "control": "txtDataThreshold", "value": "$threshold" },
    { "form": "frmIdentifyTermini", "do": "pick", "control": "cbxPolygons", "text": "blocks" },
    { "form": "frmIdentifyTermini", "do": "set", "control": "txtThreshold", "value": "0" },
    { "form": "frmIdentifyTermini", "do": "set", "control": "txtOutput", "value": "$work/out/Termini.shp" },
    { "form": "frmIdentifyTermini", "do": "press", "control": "cmdOK" },
    { "form": "frmReportDialog", "do": "press", "control": "cmdOK" } ] }
JSON

start=$(date +%s.%N)
"$host" run "$work/map.json" --command Quarnel.cmdTermini --script "$work/script.json" >"$work/report.txt"
end=$(date +%s.%N)
quarnel=$(echo "$end - $start" | bc)
read -r q_count q_area < <(/usr/bin/python3 - "$work/out/Termini.shp" <<'PY'
import sys
from osgeo import ogr
ds = ogr.Open(sys.argv[1])  # held: the layer dies with its dataset
layer = ds.GetLayer()
print(layer.GetFeatureCount(), sum(f.GetGeometryRef().GetArea() for f in layer))
PY
)

cat >"$work/grass.sh" <<GRASS
set -e
r.in.gdal -o input="$work/in/noise.tif" output=noise --quiet
v.in.ogr -o input="$work/in/blocks.shp" output=blocks --quiet
g.region raster=noise
r.mask vector=blocks --quiet
s=\$(date +%s.%N)
r.mapcalc "candidates = if(noise > $threshold, 1, null())" --quiet
r.clump -d input=candidates output=clumps --quiet
r.stats -a -n input=clumps separator=space --quiet >"$work/grass_stats.txt"
e=\$(date +%s.%N)
echo "grass_time \$(echo "\$e - \$s" | bc)"
GRASS
grass --tmp-location EPSG:26912 --exec bash "$work/grass.sh" 2>/dev/null | grep '^grass_' >"$work/grass_time.txt"
grass=$(awk '{print $2}' "$work/grass_time.txt")
read -r g_count g_area < <(awk '{n++; a+=$2} END {printf "%d %.3f\n", n, a}' "$work/grass_stats.txt")

printf "quarnel-host run (whole command)   %8.2f s  %7d termini, %.1f m2\n" "$quarnel" "$q_count" "$q_area"
printf "GRASS r.clump -d + r.stats -a      %8.2f s  %7d regions, %.1f m2\n" "$grass" "$g_count" "$g_area"
/usr/bin/python3 - "$quarnel" "$grass" "$q_count" "$g_count" "$q_area" "$g_area" <<'PY'
import sys
q, g, qc, gc, qa, ga = map(float, sys.argv[1:])
print(f"time ratio quarnel / GRASS             {q / g:6.2f}")
ok = qc == gc and abs(qa - ga) <= 1e-6 * max(ga, 1)
print("counts and areas agree" if ok else "COUNTS OR AREAS DIFFER")
sys.exit(0 if ok else 1)
PY
