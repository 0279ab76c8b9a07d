#!/usr/bin/env bash
# Builds the plug-in benchmark in its own unsanitized Release tree and prints
# the cost of one script line beside the cost of its host calls alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
cmake -S . -B build/bench -DDV_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/bench --target plugin_bench -j 2
exec build/bench/benchmarks/plugin/plugin_bench "$@"
