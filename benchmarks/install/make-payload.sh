#!/usr/bin/env bash
# Makes a benchmark payload folder.
#   make-payload.sh small DIR [COUNT]   COUNT small files (default 20000) in nested folders
#   make-payload.sh large DIR [COUNT]   COUNT large files (default 20) of about 25 MB each
set -euo pipefail
kind=$1; dir=$2
rm -rf "$dir"; mkdir -p "$dir"
case "$kind" in
  small)
    count=${3:-20000}
    python3 - "$dir" "$count" <<'PY'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(42)
words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(3, 9))) for _ in range(500)]
for i in range(count):
    folder = os.path.join(root, "data%02d" % (i % 40), "set%03d" % (i // 40 % 25))
    os.makedirs(folder, exist_ok=True)
    size = rng.randint(200, 4000)
    body = bytearray()
    while len(body) < size:
        body += rng.choice(words) + b" "
    with open(os.path.join(folder, "file%05d.dat" % i), "wb") as f:
        f.write(bytes(body[:size]))
PY
    ;;
  large)
    count=${3:-20}
    for i in $(seq 1 "$count"); do
      # Half text-like, half random: compresses the way game assets roughly do.
      { head -c 9000000 /dev/urandom | base64 -w 76; head -c 13000000 /dev/urandom; } > "$dir/asset$(printf %02d "$i").pak"
    done
    ;;
  *) echo "make-payload.sh small|large DIR [COUNT]" >&2; exit 2 ;;
esac
