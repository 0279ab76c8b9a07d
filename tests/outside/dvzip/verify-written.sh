#!/usr/bin/env bash
# Checks the archives write_sample made through dvzip.dll with Debian's unzip
# and 7z: both test them clean, and unzip's copy of each file is the original.
#   verify-written.sh OUT TREE [UNZIP] [7Z]
set -euo pipefail
out=$1; tree=$2; unzip=${3:-unzip}; sevenz=${4:-7z}
files=(readme.txt docs/empty.txt docs/deep/numbers.txt data/random.bin docs/deep/deeper/zeros.bin data/one-byte)
status=0
for archive in deflated stored; do
  zip="$out/$archive.zip"
  "$unzip" -tqq "$zip" || { echo "FAIL: unzip -t $zip"; status=1; }
  "$sevenz" t "$zip" >/dev/null || { echo "FAIL: 7z t $zip"; status=1; }
  [ "$("$unzip" -Z1 "$zip" | sort)" = "$(printf '%s\n' "${files[@]}" | sort)" ] ||
    { echo "FAIL: entry names of $zip:"; "$unzip" -Z1 "$zip"; status=1; }
  for f in "${files[@]}"; do
    "$unzip" -p "$zip" "$f" | cmp -s - "$tree/$f" || { echo "FAIL: $f in $zip differs"; status=1; }
  done
done
[ $status = 0 ] && echo "unzip and 7z accept both archives; contents match"
exit $status
