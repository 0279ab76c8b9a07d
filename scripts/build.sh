#!/usr/bin/env bash
# Configures and builds the trees under build/:
#   win32   the deliverables: 32-bit Windows (MinGW-w64 i686)
#   win64   the same sources for 64-bit Windows, which carry the Windows tests
#           and the main job on machines that cannot run 32-bit programs
#   native  the plug-in and the stand-ins for Linux, under the sanitizers
#   fuzz    the libFuzzer targets (clang)
#   tsan    the archive library and its tests under ThreadSanitizer (clang)
#   scripts/build.sh [--target NAME]... [win32] [win64] [native] [fuzz] [tsan]
# Without a tree, all five; without --target, everything in each tree (the
# tests included), otherwise only the named targets and what they need.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
trees=(); targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --target) [ $# -ge 2 ] || { echo "build: --target needs a name" >&2; exit 2; }
              targets+=(--target "$2"); shift 2 ;;
    *) trees+=("$1"); shift ;;
  esac
done
[ ${#trees[@]} -eq 0 ] && trees=(win32 win64 native fuzz tsan)

for t in "${trees[@]}"; do
  dir="$root/build/$t"
  case "$t" in
    win32)  args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release) ;;
    win64)  args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release) ;;
    native) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    fuzz)   args=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DDV_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    tsan)   args=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DDV_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    *) echo "build: unknown tree $t" >&2; exit 2 ;;
  esac
  log="$root/build/$t.configure.log"
  mkdir -p "$root/build"
  if [ ! -f "$dir/CMakeCache.txt" ] && ! cmake -S "$root" -B "$dir" "${args[@]}" >"$log" 2>&1; then
    echo "build: configuring the $t tree failed; see $log" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
  if ! cmake --build "$dir" -j "$jobs" "${targets[@]}"; then
    echo "build: building the $t tree failed (the compiler's messages are above)" >&2
    exit 1
  fi
done
