#!/usr/bin/env bash
# Configures and builds the three trees under build/: win32, native, fuzz.
#   scripts/build.sh [win32] [native] [fuzz]   (default: all three)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
trees=("$@"); [ ${#trees[@]} -eq 0 ] && trees=(win32 native fuzz)

for t in "${trees[@]}"; do
  dir="$root/build/$t"
  case "$t" in
    win32)  args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release) ;;
    native) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    fuzz)   args=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DDV_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    *) echo "build: unknown tree $t" >&2; exit 2 ;;
  esac
  [ -f "$dir/CMakeCache.txt" ] || cmake -S "$root" -B "$dir" "${args[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
done
