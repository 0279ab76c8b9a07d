#!/usr/bin/env bash
# Times dvzip's extraction (native, unsanitized Release build in build/bench)
# against Debian's unzip on the same two archives: 20,000 small files, and a
# few large ones. Prints each time and the ratio dvzip / unzip (goal: <= 1.1).
#   benchmarks/dvzip/run.sh [RUNS]     (default 5 runs each, best taken)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-5}
work="$root/build/bench/dvzip-work"

cmake -S "$root" -B "$root/build/bench" -DDV_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/bench" -j 2 --target dvzip_extract_all >/dev/null
tool="$root/build/bench/benchmarks/dvzip/dvzip_extract_all"

mkdir -p "$work"
make_archive() {  # kind count
  local archive="$work/$1.zip"
  if [ ! -f "$archive" ]; then
    bash "$root/benchmarks/install/make-payload.sh" "$1" "$work/$1-src" "$2" >/dev/null
    (cd "$work/$1-src" && zip -qr "$archive" .)
    rm -rf "$work/$1-src"
  fi
  echo "$archive"
}

# Best of $runs wall-clock seconds for one command, each run into an empty folder.
best_time() {  # out-folder command...
  local out=$1; shift
  local best=""
  for _ in $(seq "$runs"); do
    rm -rf "$out"; mkdir -p "$out"; sync
    local start end t
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
  done
  echo "$best"
}

printf '%-28s %10s %10s %8s\n' archive "dvzip s" "unzip s" ratio
for payload in "small 20000" "large 6"; do
  set -- $payload
  archive=$(make_archive "$1" "$2")
  entries=$(unzip -Z1 "$archive" | wc -l)
  mb=$(( $(stat -c %s "$archive") / 1000000 ))
  ours=$(best_time "$work/ours" "$tool" "$archive" "$work/ours/")
  theirs=$(best_time "$work/theirs" unzip -qo "$archive" -d "$work/theirs")
  printf '%-28s %10.3f %10.3f %8.2f\n' "$1 ($entries entries, ${mb} MB)" "$ours" "$theirs" \
    "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print a / b }')"
  # Both must have unpacked the same tree.
  diff -r "$work/ours" "$work/theirs" >/dev/null || echo "  !!! dvzip and unzip trees differ for $1"
  rm -rf "$work/ours" "$work/theirs"
done
