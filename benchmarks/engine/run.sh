#!/usr/bin/env bash
# Engine benchmark: the file steps' engine over the system's calls, with its
# record and seals, placing the install benchmark's payloads (20,000 small
# files, 20 large ones) and finishing, and placing half and cancelling,
# against the same files written from memory with CreateFile/WriteFile/
# CloseHandle in the same run (the floor). Medians of --rounds rounds.
#
#   benchmarks/engine/run.sh [--small N] [--large N] [--only small|large] [--rounds N] [--calls]
#
# --calls: also each interface call's count and time in the last round.
#
# Payloads are shared with install/run.sh (build/bench-install), made again
# only when missing or of another count.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

small=20000; large=20; only=""; rounds=3; calls=()
while [ $# -gt 0 ]; do
  case "$1" in
    --small) small=$2; shift 2 ;;
    --large) large=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --calls) calls=(--calls); shift ;;
    *) echo "usage: run.sh [--small N] [--large N] [--only small|large] [--rounds N] [--calls]" >&2; exit 2 ;;
  esac
done
kinds=(small large); [ -n "$only" ] && kinds=("$only")

. "$root/scripts/windows-arch.sh"
arch=$(dv_main_arch)
echo "== $arch build, $arch Wine"
"$root/scripts/build.sh" --target bench_engine "$arch" >/dev/null
bench_exe=$root/build/$arch/benchmarks/engine/bench_engine.exe
[ -f "$bench_exe" ] || { echo "run.sh: $bench_exe was not built" >&2; exit 1; }
work=$root/build/bench-install
state=$root/build/bench-engine/wine
wine_env=$root/tests/harness/wine-env.sh
mkdir -p "$work" "$(dirname "$state")"
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }

for kind in "${kinds[@]}"; do
  count=$small; [ "$kind" = large ] && count=$large
  payload=$work/payload-$kind
  if [ "$(cat "$payload.count" 2>/dev/null)" != "$count" ]; then
    echo "== making the $kind payload ($count files)"
    "$root/benchmarks/install/make-payload.sh" "$kind" "$payload" "$count"
    echo "$count" >"$payload.count"
    rm -f "$work/zip-$kind.zip" "$work/nsis-$kind-"*.exe
  fi
done

echo "== starting the private Wine environment"
"$wine_env" start "$arch" "$state"
trap '"$wine_env" stop "$arch" "$state" >/dev/null 2>&1 || true' EXIT
eval "$("$wine_env" env "$arch" "$state")"
wine "$bench_exe" >/dev/null 2>&1 </dev/null || true  # the server's warming up

for kind in "${kinds[@]}"; do
  echo "== $kind payload"
  rm -rf "$WINEPREFIX/drive_c/bench-engine"; sync
  wine "$bench_exe" "$(winpath "$work/payload-$kind")" "C:\\bench-engine" "$rounds" ${calls[@]+"${calls[@]}"} </dev/null | sed -u 's/^/   /'
done
