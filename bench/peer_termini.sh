#!/usr/bin/env bash
# Times the corridor termini command on rasters of correlated noise with
# tens of thousands of regions above the threshold in two wildland blocks,
# in one run against GRASS over the same masked cells, for each size and
# each surface (peer_termini_inputs.py: "smooth", threshold 1, and the finer
# "density", threshold 0.07, one region sprawling over much of a block):
#   quarnel: quarnel-host run of "Identify Termini Polygons..." (dialog
#            answered by a script, size threshold 0: every region is kept);
#   GRASS:   r.clump -d (8-connected) and r.stats -a on the candidate cells
#            inside the blocks (the import and the mask are not timed).
# The number of termini and their total area must agree. Each figure comes
# with the 1-minute load average as it started.
#   bench/peer_termini.sh BUILD_DIR [SIZE ...]   (default 4096 16384)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: peer_termini.sh BUILD_DIR [SIZE ...]}" && pwd)
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(4096 16384)
host=$build/bin/quarnel-host
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
load() { cut -d' ' -f1 /proc/loadavg; }
summary=$top/summary.txt
failed=0

for size in "${sizes[@]}"; do
for surface in smooth density; do
threshold=$([ $surface = density ] && echo 0.07 || echo 1)
work=$top/$size-$surface
mkdir -p "$work"
regions=$(/usr/bin/python3 "$here/peer_termini_inputs.py" "$work/in" "$size" "$threshold" "$surface")
echo "# ${size} x ${size} cells, $surface surface, threshold ${threshold}: ${regions} regions in the blocks ($(nproc) processors)"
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

q_load=$(load)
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
# The threshold as the command's constant raster holds it, a 32-bit float: a
# cell equal to float(0.07) is not above it (compared with the double 0.07
# it would be, three such cells at 16384 x 16384).
r.mapcalc "candidates = if(noise > float($threshold), 1, null())" --quiet
r.clump -d input=candidates output=clumps --quiet
r.stats -a -n input=clumps separator=space --quiet >"$work/grass_stats.txt"
e=\$(date +%s.%N)
echo "grass_time \$(echo "\$e - \$s" | bc)"
GRASS
g_load=$(load)
grass --tmp-location EPSG:26912 --exec bash "$work/grass.sh" 2>/dev/null | grep '^grass_' >"$work/grass_time.txt"
grass=$(awk '{print $2}' "$work/grass_time.txt")
read -r g_count g_area < <(awk '{n++; a+=$2} END {printf "%d %.3f\n", n, a}' "$work/grass_stats.txt")

printf "quarnel-host run (whole command)   %8.2f s  %7d termini, %.1f m2  load %s\n" "$quarnel" "$q_count" "$q_area" "$q_load"
printf "GRASS r.clump -d + r.stats -a      %8.2f s  %7d regions, %.1f m2  load %s\n" "$grass" "$g_count" "$g_area" "$g_load"
/usr/bin/python3 - "$quarnel" "$grass" "$q_count" "$g_count" "$q_area" "$g_area" "$size $surface" >>"$summary" <<'PY' || failed=1
import sys
q, g, qc, gc, qa, ga = map(float, sys.argv[1:7])
ok = qc == gc and abs(qa - ga) <= 1e-6 * max(ga, 1)
print(f"{sys.argv[7]:16s} quarnel / GRASS {q / g:6.2f} (target <= 2)  {'counts and areas agree' if ok else 'COUNTS OR AREAS DIFFER'}")
sys.exit(0 if ok else 1)
PY
tail -1 "$summary"
rm -rf "$work"
done
done
echo "# time ratio quarnel / GRASS, one run"
cat "$summary"
exit $failed
