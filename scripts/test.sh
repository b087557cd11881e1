#!/usr/bin/env bash
# Installs dependencies, builds a Release tree and a sanitizer tree, and runs
# every test in both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
jobs=$(nproc)
bash "$root/scripts/build.sh" "$root/build" -DQUARNEL_BUILD_BENCH=ON
(cd "$root/build" && ctest --output-on-failure -j "$jobs")
# The sanitizer tree leaves the screen layer out: Qt itself is not built with
# the sanitizers, and the screen tests run in the Release tree.
bash "$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARNEL_SANITIZE=ON -DQUARNEL_BUILD_BENCH=OFF -DQUARNEL_SCREEN=OFF
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs")
