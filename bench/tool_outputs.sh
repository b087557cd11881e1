#!/usr/bin/env bash
# Runs every raster tool of quarnel-host on fixed inputs and keeps what each
# run wrote, so that two builds can be compared byte for byte
# (bench/compare_outputs.py).
#
#   bench/tool_outputs.sh BUILD_DIR OUT_DIR [--big]
#   bench/compare_outputs.py OUT_A OUT_B      # exit 1 when anything differs
#
# OUT_DIR/inputs/  the inputs (bench/tool_outputs_inputs.py: fixed seeds and
#                  formulas, R's cluster files from scripts/r). Kept between
#                  runs and reused while their generators and every file are
#                  as they were written (inputs/*.sha256); else made anew.
# OUT_DIR/runs/<label>/  one run each (bench/tool_outputs_plan.py): its map
#                  document (map.json, made by `quarnel-host new`), dialog
#                  script, report (report.txt, stdout), stderr.txt,
#                  /usr/bin/time -v output (time.txt) and what it wrote (out/).
#                  Made anew on every call.
# OUT_DIR/runs.tsv label, exit status, wall seconds (the median), peak
#                  resident MB (the highest) and every run's peak: each run
#                  is made TOOL_OUTPUTS_REPEAT times (default 5) from a fresh
#                  folder, the last one's files kept.
# OUT_DIR/host.txt the machine and the settings the peak memory depends on.
#
# Each run is a whole `quarnel-host run` process. A run that fails (exit
# status other than 0) is reported and the next one runs; the script exits 1
# when any did; one that runs longer than TOOL_OUTPUTS_TIMEOUT seconds (default
# 600) is ended (exit status 124). QUARNEL_THREADS is passed on as set (unset:
# one worker per core): the files do not depend on it, the peak memory does,
# so compare the memory of trees made with the same setting on one machine.
# --big adds TPI of radius 10 and 25 on a 4096 x 4096 DEM and density and
# Shannon on a 4096 x 4096 class raster. Without it the whole script takes
# about three minutes on 16 cores.
set -uo pipefail
usage="usage: tool_outputs.sh BUILD_DIR OUT_DIR [--big]"
[ $# -eq 2 ] || { [ $# -eq 3 ] && [ "$3" = --big ]; } || { echo "$usage" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd) || exit 2
host=$build/bin/quarnel-host
[ -x "$host" ] || { echo "no $host: build it first" >&2; exit 2; }
mkdir -p "$2" || exit 2
out=$(cd "$2" && pwd)
big=${3:-}
python=/usr/bin/python3

# inputs GROUP FOLDER: (re)makes a group of inputs unless the generators, the
# Rscript found and the files are as the last make left them.
inputs() {
  local group=$1 folder=$2 stamp=$out/inputs/$1.sha256 key
  key=$(cat "$here"/tool_outputs_inputs.py "$here"/bench_tables.py "$here"/../data/make_sample_dem.py "$here"/make_bench_classes.py \
    "$here"/make_bench_dem.sh "$here"/peer_export_r_inputs.py "$here"/peer_land_facet.py \
    "$here"/peer_termini_inputs.py "$here"/../scripts/r/cluster_for_import.R <(command -v Rscript) | sha256sum |
    cut -d" " -f1)
  if [ -f "$stamp" ] && [ "$(head -1 "$stamp")" = "# $key" ] &&
    (cd "$out/inputs" && tail -n +2 "$stamp" | sha256sum --quiet -c - >/dev/null 2>&1); then
    echo "# inputs ($group): reused"
    return 0
  fi
  echo "# inputs ($group): making them"
  rm -f "$stamp"
  if [ "$group" = small ]; then
    # Everything but the big group's folder.
    find "$out/inputs" -mindepth 1 -maxdepth 1 ! -name big ! -name big.sha256 -exec rm -rf {} + 2>/dev/null
  else
    rm -rf "$folder"
  fi
  mkdir -p "$folder"
  "$python" "$here/tool_outputs_inputs.py" "$folder" "$group" || { echo "making the $group inputs failed" >&2; exit 1; }
  {
    echo "# $key"
    cd "$out/inputs" && if [ "$group" = small ]; then
      find . -path ./big -prune -o -type f ! -name '*.sha256*' -print
    else
      find ./big -type f
    fi | LC_ALL=C sort | xargs -d '\n' sha256sum
  } >"$stamp.new" && mv "$stamp.new" "$stamp"
}

mkdir -p "$out/inputs"
inputs small "$out/inputs"
[ -n "$big" ] && inputs big "$out/inputs/big"

rm -rf "$out/runs" "$out/runs.tsv"
"$python" "$here/tool_outputs_plan.py" "$out/inputs" "$out/runs" ${big:+"$big"} || exit 1
{
  echo "processors $(nproc)"
  echo "QUARNEL_THREADS ${QUARNEL_THREADS:-unset}"
  echo "kernel $(uname -r)"
  echo "gdal $(gdal-config --version 2>/dev/null || echo unknown)"
  echo "build $build"
  # The folder the runs' texts name: the comparison sets it aside.
  echo "out $out"
} >"$out/host.txt"
printf 'label\texit\tseconds\tpeak_mb\tpeaks_mb\n' >"$out/runs.tsv"

# time_field FILE KEY: a value of /usr/bin/time -v's output.
time_field() { sed -n "s/^[[:space:]]*$2: //p" "$1"; }

# prepare RUN: the run's folder as before its first run: a fresh out/, the
# copied inputs, the map document and its selection.
prepare() {
  local run=$1 args
  rm -rf "$run/out" "$run/in" "$run/map.json" "$run/new.txt" "$run/select.txt"
  mkdir -p "$run/out"
  if [ -f "$run/copy.list" ]; then
    mkdir -p "$run/in"
    xargs -d '\n' cp -t "$run/in" <"$run/copy.list"
  fi
  mapfile -t args <"$run/new.args"
  (cd "$run" && "$host" new map.json "${args[@]}" >new.txt 2>&1) || return 1
  if [ -f "$run/select.args" ]; then
    mapfile -t args <"$run/select.args"
    (cd "$run" && "$host" select map.json "${args[@]}" >select.txt 2>&1) || return 1
  fi
}

# The highest of the runs' peaks is kept: with many workers the peak of one
# small run falls short of it by up to 10 % when fewer threads took part (on
# a loaded machine, say); the highest of five runs varies by about 3 %.
repeat=${TOOL_OUTPUTS_REPEAT:-5}
# A run that hangs (a worker waiting for ever) is ended, with exit status 124.
limit=${TOOL_OUTPUTS_TIMEOUT:-600}
failed=0
count=0
start=$(date +%s)
while IFS= read -r label; do
  run=$out/runs/$label
  count=$((count + 1))
  if [ -f "$run/skip" ]; then
    echo "SKIPPED $label: $(cat "$run/skip")" >&2
    printf '%s\tskipped\t-\t-\t-\n' "$label" >>"$out/runs.tsv"
    continue
  fi
  peaks=() walls=() statuses=()
  for ((i = 1; i <= repeat; i++)); do
    if ! prepare "$run"; then
      echo "FAILED $label: preparing it: $(tail -3 "$run"/new.txt "$run"/select.txt 2>/dev/null)" >&2
      statuses+=(prepare-failed)
      break
    fi
    # The last run's outputs are the ones kept.
    (cd "$run" && /usr/bin/time -v -o time.txt timeout -k 10 "$limit" "$host" run map.json \
      --command "$(cat command)" --script script.json >report.txt 2>stderr.txt)
    statuses+=("$(time_field "$run/time.txt" "Exit status")")
    walls+=("$(time_field "$run/time.txt" "Elapsed (wall clock) time (h:mm:ss or m:ss)" |
      awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.2f", s }')")
    peaks+=("$(time_field "$run/time.txt" "Maximum resident set size (kbytes)" | awk '{ printf "%.1f", $1 / 1024 }')")
  done
  status=${statuses[-1]:-?}
  [ "$(printf '%s\n' "${statuses[@]}" | sort -u | wc -l)" -eq 1 ] ||
    echo "WARNING $label: exit statuses differ between its runs: ${statuses[*]}" >&2
  if [ ${#peaks[@]} -gt 0 ]; then
    seconds=$(printf '%s\n' "${walls[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
    peak=$(printf '%s\n' "${peaks[@]}" | sort -n | tail -n 1)
  else
    seconds=- peak=-
  fi
  printf '%s\t%s\t%s\t%s\t%s\n' "$label" "$status" "$seconds" "$peak" "${peaks[*]:-}" >>"$out/runs.tsv"
  if [ "$status" != 0 ]; then
    failed=$((failed + 1))
    echo "FAILED $label: exit $status: $(tail -3 "$run/stderr.txt" 2>/dev/null | tr '\n' ' ')" >&2
  fi
done <"$out/runs/plan.txt"
echo "# $count runs ($repeat times each) in $(($(date +%s) - start)) s, $failed failed; $out/runs.tsv"
[ $failed -eq 0 ]
