#!/usr/bin/env bash
# Builds an NSIS installer (zlib compression) of a payload folder.
#   nsis-installer.sh PAYLOAD_DIR OUT_EXE
set -euo pipefail
payload=$(cd "$1" && pwd); out=$2
work=$(mktemp -d)
cat >"$work/bench.nsi" <<NSI
Unicode true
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
