# Sourced by the peer benchmarks: the 1-minute load average, and timed, which
# runs a command as a whole process under /usr/bin/time -v. The caller sets
# work (a scratch folder) and results (the file the figures go to).

load() { cut -d' ' -f1 /proc/loadavg; }

# timed LABEL CMD...: appends "LABEL wall_s cpu_s peak_MB load" to the results.
timed() {
  local label=$1
  shift
  local before
  before=$(load)
  /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/out.txt" 2>&1 || {
    echo "$label failed:" >&2
    tail -5 "$work/out.txt" >&2
    return 1
  }
  /usr/bin/python3 - "$work/time.txt" "$label" "$before" >>"$results" <<'PY'
import sys
t = {}
for line in open(sys.argv[1]):
    k, _, v = line.strip().rpartition(": ")
    t[k] = v
wall = t["Elapsed (wall clock) time (h:mm:ss or m:ss)"].split(":")
seconds = sum(float(x) * 60 ** i for i, x in enumerate(reversed(wall)))
cpu = float(t["User time (seconds)"]) + float(t["System time (seconds)"])
print(sys.argv[2], f"{seconds:.3f}", f"{cpu:.2f}", f"{int(t['Maximum resident set size (kbytes)']) / 1024:.0f}", sys.argv[3])
PY
  tail -1 "$results" >&2
}
