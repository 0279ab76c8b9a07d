#!/usr/bin/env bash
# The whole test suite: native tests under sanitizers, Win32 tests under Wine,
# short fuzz runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" native win32 fuzz

status=0
echo "== native tests"
ctest --test-dir "$root/build/native" --output-on-failure -j "$(nproc)" || status=1
echo "== Win32 tests under Wine"
ctest --test-dir "$root/build/win32" --output-on-failure -j "$(nproc)" || status=1
echo "== fuzz targets (short runs)"
ctest --test-dir "$root/build/fuzz" --output-on-failure -j "$(nproc)" || status=1
exit $status
