#!/usr/bin/env bash
# Measures under Wine what the progress window costs during extraction:
# ExtractArchive with the window against the same loop without it, on an
# archive of a few thousand small files. Prints both times and their ratio.
#   benchmarks/archive/run.sh [FILES] [ROUNDS]     (defaults 3000 and 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
files=${1:-3000}; rounds=${2:-3}
build="$root/build/win32"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target archive_bench dvzip >/dev/null

work=$(mktemp -d /tmp/archive-bench.XXXXXX)
state="$work/wine"
cleanup() {
  "$root/tests/harness/wine-env.sh" stop "$state" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

"$root/benchmarks/install/make-payload.sh" small "$work/payload" "$files"
(cd "$work/payload" && zip -qr "$work/bench.zip" .)
cp "$build/benchmarks/archive/archive_bench.exe" "$build/outside/dvzip/dvzip.dll" "$work/"
mkdir -p "$work/out"
echo "archive: $files small files, $(du -h "$work/bench.zip" | cut -f1)"
"$root/tests/harness/wine-env.sh" exec "$state" "$work/archive_bench.exe" \
  "Z:${work//\//\\}\\bench.zip" "Z:${work//\//\\}\\out" "$rounds"
