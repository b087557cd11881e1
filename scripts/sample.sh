#!/usr/bin/env bash
# Installs dependencies, builds, and runs the main job on the bundled sample data.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build" -DQUARNEL_BUILD_TESTS=OFF -DQUARNEL_BUILD_BENCH=OFF
"$root/build/bin/quarnel-host" menu "$root/data/sample_map.json"
