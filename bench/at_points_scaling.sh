#!/usr/bin/env bash
# Times the distances-at-points command as a user runs it (quarnel-host and
# a script through its three steps) at growing point counts: the squared
# distances of N random points on two Float32 rasters of 2000 x 2000 cells,
# written into an existing field of the point shapefile and into a new
# dBASE table. The time per point should stay flat as N grows. Prints, per
# output and N, the wall time, the microseconds per point, their ratio to
# the smallest N and the 1-minute load as the run started. With KEEP_DIR
# set, the written files are copied there (to compare two builds byte for
# byte).
#   bench/at_points_scaling.sh BUILD_DIR [N ...]     (default 10000 20000 40000)
set -euo pipefail
build=$(cd "${1:?usage: at_points_scaling.sh BUILD_DIR [N ...]}" && pwd)
shift
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(10000 20000 40000)
host=$build/bin/quarnel-host
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
load() { cut -d' ' -f1 /proc/loadavg; }

# The rasters, the statistics tables and one point layer per N (same seed:
# the first points of every layer are the same).
PYTHONPATH="$(cd "$(dirname "$0")" && pwd)${PYTHONPATH:+:$PYTHONPATH}" /usr/bin/python3 - "$work" "${counts[@]}" <<'PY'
import sys
import numpy as np
from osgeo import gdal, ogr, osr
from bench_tables import write_dbf
gdal.UseExceptions()
work, counts = sys.argv[1], [int(n) for n in sys.argv[2:]]
size, cell, x0, y1 = 2000, 30.0, 400000.0, 3900000.0
sr = osr.SpatialReference()
sr.ImportFromEPSG(26912)
rng = np.random.default_rng(5)
yy, xx = np.mgrid[0:size, 0:size]
for k in range(2):
    values = (100 + 10 * k + 5 * np.sin((xx + 3 * k) / 90.0) + 3 * np.cos(yy / 70.0)
              + rng.normal(0, 1, (size, size))).astype(np.float32)
    ds = gdal.GetDriverByName("GTiff").Create(f"{work}/var{k}.tif", size, size, 1, gdal.GDT_Float32)
    ds.SetGeoTransform((x0, cell, 0, y1, 0, -cell))
    ds.SetProjection(sr.ExportToWkt())
    ds.GetRasterBand(1).SetNoDataValue(-9999)
    ds.GetRasterBand(1).WriteArray(values)
    ds = None

write_dbf(f"{work}/means.dbf", ["Means"], [[100.0], [110.0]], 19, 8)
write_dbf(f"{work}/cov.dbf", ["var0", "var1"], [[30.0, 4.0], [4.0, 25.0]], 19, 8)

points = rng.uniform([x0 + 1, y1 - size * cell + 1], [x0 + size * cell - 1, y1 - 1], (max(counts), 2))
for n in counts:
    ds = ogr.GetDriverByName("ESRI Shapefile").CreateDataSource(f"{work}/points_{n}.shp")
    layer = ds.CreateLayer(f"points_{n}", sr, ogr.wkbPoint)
    layer.CreateField(ogr.FieldDefn("PID", ogr.OFTInteger))
    value = ogr.FieldDefn("VAL", ogr.OFTReal)
    value.SetWidth(19)
    value.SetPrecision(8)
    layer.CreateField(value)
    ds.StartTransaction()
    for i in range(n):
        f = ogr.Feature(layer.GetLayerDefn())
        f.SetField("PID", i + 1)
        f.SetField("VAL", -1.0)
        f.SetGeometry(ogr.CreateGeometryFromWkt(f"POINT ({points[i, 0]} {points[i, 1]})"))
        layer.CreateFeature(f)
    ds.CommitTransaction()
    ds = None
PY

# script OUT.json OUTPUT...: step 1 on the map's one point layer and the two
# tables, step 2 with both rasters and exact cell values, then OUTPUT's
# actions and the report closed.
script() {
  local out=$1
  shift
  /usr/bin/python3 - "$out" "$@" <<'PY'
import json, sys
out, output = sys.argv[1], sys.argv[2:]
def act(form, verb, control, **more):
    return dict(form=form, do=verb, control=control, **more)
s, v, o = "frmCovSourceVector", "frmGridLayersBasic", "frmPointOutputOptions"
actions = [act(s, "pick", "lbxPointLayers", index=0), act(s, "pick", "lbxMean", text="1]  means"),
           act(s, "pick", "lbxCov", text="1]  cov"), act(s, "press", "cmdOK"),
           act(v, "select", "lbxSingleBandLayers", index=0), act(v, "select", "lbxSingleBandLayers", index=1),
           act(v, "press", "cmdAdd"), act(v, "option", "optExact"), act(v, "press", "cmdOK")]
if output[0] == "field":
    actions += [act(o, "option", "optAddToExisting"), act(o, "pick", "cbxExistingFields", index=0)]
else:
    actions += [act(o, "option", "optNewTable"), act(o, "set", "txtNewTable", value=output[1])]
actions += [act(o, "press", "cmdOK"), act("frmReportDialog", "press", "cmdOK")]
json.dump({"clock": "real", "actions": actions}, open(out, "w"), indent=1)
PY
}

results=$work/results.txt
for n in "${counts[@]}"; do
  for output in field table; do
    run=$work/run_${n}_$output
    mkdir -p "$run"
    cp "$work/points_$n".* "$run/"
    "$host" new "$run/map.json" --raster "$work/var0.tif" --raster "$work/var1.tif" \
      --features "$run/points_$n.shp" --table "$work/means.dbf" --table "$work/cov.dbf" >/dev/null
    if [ $output = field ]; then script "$run/script.json" field; else script "$run/script.json" table "$run/dist"; fi
    before=$(load)
    start=$(date +%s.%N)
    "$host" run "$run/map.json" --command Quarnel.cmdMahalAtPoints --script "$run/script.json" >"$run/out.txt" 2>&1 || {
      echo "run $n $output failed:" >&2
      tail -5 "$run/out.txt" >&2
      exit 1
    }
    end=$(date +%s.%N)
    grep -q "Mahalanobis at Points Complete" "$run/out.txt" || {
      echo "run $n $output wrote no report" >&2
      tail -5 "$run/out.txt" >&2
      exit 1
    }
    echo "$output $n $start $end $before" >>"$results"
    if [ -n "${KEEP_DIR:-}" ]; then
      mkdir -p "$KEEP_DIR"
      if [ $output = field ]; then cp "$run/points_$n.dbf" "$KEEP_DIR/points_$n.dbf"; else cp "$run/dist.dbf" "$KEEP_DIR/dist_$n.dbf"; fi
    fi
  done
done

/usr/bin/python3 - "$results" <<'PY'
import sys
rows = [line.split() for line in open(sys.argv[1])]
first = {}
print(f"{'output':8} {'points':>8} {'seconds':>9} {'us/point':>9} {'ratio':>6} {'load':>5}")
for output, n, start, end, load in rows:
    seconds = float(end) - float(start)
    per = seconds / int(n) * 1e6
    first.setdefault(output, per)
    print(f"{output:8} {n:>8} {seconds:9.3f} {per:9.1f} {per / first[output]:6.2f} {load:>5}")
PY
