#!/usr/bin/env bash
# Measures under Wine what the progress window costs during extraction:
# ExtractArchive with the window against the same loop without it, on an
# archive of a few thousand small files. Prints both times and their ratio.
#   benchmarks/archive/run.sh [FILES] [ROUNDS]     (defaults 3000 and 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/windows-arch.sh"
files=${1:-3000}; rounds=${2:-3}
arch=$(dv_main_arch)   # the 32-bit tree where this machine runs it
"$root/scripts/build.sh" "$arch" >/dev/null
build="$root/build/$arch"

work=$(mktemp -d /tmp/archive-bench.XXXXXX)
state="$work/wine"
cleanup() {
  "$root/tests/harness/wine-env.sh" stop "$arch" "$state" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

"$root/benchmarks/install/make-payload.sh" small "$work/payload" "$files"
(cd "$work/payload" && zip -qr "$work/bench.zip" .)
cp "$build/benchmarks/archive/archive_bench.exe" "$build/outside/dvzip/dvzip.dll" "$work/"
mkdir -p "$work/out"
echo "archive: $files small files, $(du -h "$work/bench.zip" | cut -f1), $arch"
"$root/tests/harness/wine-env.sh" exec "$arch" "$state" "$work/archive_bench.exe" \
  "Z:${work//\//\\}\\bench.zip" "Z:${work//\//\\}\\out" "$rounds"
