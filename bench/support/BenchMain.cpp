// The one main() of every benchmark executable. Benchmarks that need a large
// DEM read QUARNEL_BENCH_DEM (made by bench/make_bench_dem.sh) and skip
// themselves when it is not set.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
