#!/usr/bin/env bash
# Times every raster tool of quarnel-host as a user starts it (a whole
# `quarnel-host run` process, the dialog answered by a script, a fresh map
# document per run) against recompressing its own output: gdal_translate
# -co TILED=YES -co COMPRESS=DEFLATE -co PREDICTOR=3 -co NUM_THREADS=ALL_CPUS
# of the file the run wrote (PREDICTOR=2 for class rasters, whose cells are
# integers), the cost of writing that result at all. Tools:
# density and Shannon (radius 10 and 25 cells), invert, the chi-square
# transform, 3-, 4- and 6-class slope positions, the Mahalanobis raster and
# the land facets, in one run per size. Wall time, CPU (user + system) and
# peak memory come from /usr/bin/time -v; the 1-minute load average is
# printed with each figure (on a shared machine the CPU ratios are the
# steadier); the ratios and their targets come at the end.
#   bench/peer_own_output.sh BUILD_DIR DATA_DIR [SIZE ...]   (default 4096 16384)
#   KEEP=DIR bench/peer_own_output.sh ...   keeps each output in DIR/<size>/
# DATA_DIR holds the inputs (bench/peer_own_output_inputs.py), made once and
# kept there; keep it out of the repository (16384 x 16384 takes about 12 GB).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: peer_own_output.sh BUILD_DIR DATA_DIR [SIZE ...]"
build=$(cd "${1:?$usage}" && pwd)
data=${2:?$usage}
shift 2
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(4096 16384)
mkdir -p "$data"
data=$(cd "$data" && pwd)
host=$build/bin/quarnel-host
work=$(mktemp -d "$data/run.XXXXXX")
trap 'rm -rf "$work"' EXIT
results=$work/results.txt
# The session's scratch goes beside the data, not to a small /tmp.
export TMPDIR=$work

# shellcheck source=bench/timed_runs.sh
. "$here/timed_runs.sh"


tiff=(-co TILED=YES -co COMPRESS=DEFLATE -co NUM_THREADS=ALL_CPUS -co BIGTIFF=IF_SAFER)
for n in "${sizes[@]}"; do
  echo "# making or reusing the $n x $n inputs in $data" >&2
  /usr/bin/python3 "$here/peer_own_output_inputs.py" inputs "$data" "$n"
  run=$work/$n
  /usr/bin/python3 "$here/peer_own_output_inputs.py" scripts "$data" "$n" "$run"
  while read -r label command output layers; do
    args=(new "$run/$label.map.json")
    for layer in $layers; do
      case $layer in
        table:*) args+=(--table "${layer#table:}") ;;
        *) args+=(--raster "$layer") ;;
      esac
    done
    "$host" "${args[@]}" >/dev/null
    timed "quarnel_${label}_$n" "$host" run "$run/$label.map.json" --command "Quarnel.$command" \
      --script "$run/$label.json"
    # A GRID output is read through its directory's header.
    source=$output
    [ -d "$output" ] && source=$output/hdr.adf
    # The floating-point predictor for float cells, the integer one (as the
    # tools' own TIFFs use) for classes.
    predictor=3
    gdalinfo "$source" | grep -q 'Type=Float' || predictor=2
    timed "translate_${label}_$n" gdal_translate -q -of GTiff "${tiff[@]}" -co PREDICTOR=$predictor "$source" \
      "$run/translated.tif"
    rm -f "$run/translated.tif" "$run/translated.tif.aux.xml"
    if [ -n "${KEEP:-}" ]; then
      mkdir -p "$KEEP/$n"
      rm -rf "${KEEP:?}/$n/$(basename "$output")" "$KEEP/$n/$(basename "$output").aux.xml"
      mv "$output" "$KEEP/$n/"
      [ -e "$output.aux.xml" ] && mv "$output.aux.xml" "$KEEP/$n/"
    fi
    rm -rf "$output" "$output.aux.xml"
  done <"$run/tools.txt"
  rm -rf "$run"
done

/usr/bin/python3 - "$results" "$(nproc)" <<'PY'
import sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
wall = {r[0]: float(r[1]) for r in rows}
cpu = {r[0]: float(r[2]) for r in rows}
peak = {r[0]: float(r[3]) for r in rows}
print(f"# whole processes, one run each, {sys.argv[2]} processors (load: 1-minute load average as each started)")
print(f"{'':30s} {'wall':>9s} {'cpu':>9s} {'peak':>8s}")
for label, w, c, mb, load in rows:
    print(f"{label:30s} {float(w):8.2f}s {float(c):8.2f}s {mb:>6s}MB  load {load}")
print("# each tool against recompressing its own output (targets: wall <= 1.5, cpu <= 1.5, peak < 1024 MB)")
print(f"{'tool':18s} {'size':>6s} {'wall':>7s} {'cpu':>7s} {'peak MB':>8s}")
for label in [r[0] for r in rows if r[0].startswith("quarnel_")]:
    tool, n = label[len("quarnel_"):].rsplit("_", 1)
    own = f"translate_{tool}_{n}"
    if own in wall:
        print(f"{tool:18s} {n:>6s} {wall[label] / wall[own]:7.2f} {cpu[label] / cpu[own]:7.2f} {peak[label]:8.0f}")
sizes = sorted({int(r[0].rsplit("_", 1)[1]) for r in rows})
print("# radius and size scaling (the cost per cell should hardly grow with either)")
for n in sizes:
    for tool in ("shannon", "density"):
        a, b = f"quarnel_{tool}_r25_{n}", f"quarnel_{tool}_r10_{n}"
        if a in wall and b in wall:
            print(f"{tool} r25 / r10 at {n}: wall {wall[a] / wall[b]:.2f}, cpu {cpu[a] / cpu[b]:.2f}")
for n in sizes[1:]:
    small = sizes[0]
    for tool in ("shannon_r10", "shannon_r25", "density_r10", "density_r25"):
        a, b = f"quarnel_{tool}_{n}", f"quarnel_{tool}_{small}"
        if a in wall and b in wall:
            scale = (small / n) ** 2
            print(f"{tool} per cell {n} / {small}: wall {wall[a] / wall[b] * scale:.2f}, "
                  f"cpu {cpu[a] / cpu[b] * scale:.2f}")
PY
