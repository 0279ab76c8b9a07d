#!/usr/bin/env bash
# Builds an NSIS installer (zlib compression) of a payload folder, for 32-bit
# (win32) or 64-bit (win64) Windows.
#   nsis-installer.sh PAYLOAD_DIR OUT_EXE [win32|win64]
set -euo pipefail
payload=$(cd "$1" && pwd); out=$2
case "${3:-win32}" in
  win32) target="Unicode true" ;;
  win64) target="Target amd64-unicode" ;;
  *) echo "nsis-installer.sh: unknown architecture $3" >&2; exit 2 ;;
esac
work=$(mktemp -d)
cat >"$work/bench.nsi" <<NSI
$target
SetCompressor zlib
Name "Benchmark payload"
OutFile "$(realpath -m "$out")"
InstallDir "C:\\bench\\nsis"
RequestExecutionLevel user
Section
  SetOutPath "\$INSTDIR"
  File /r "$payload/*.*"
SectionEnd
NSI
makensis -V1 "$work/bench.nsi"
rm -rf "$work"
