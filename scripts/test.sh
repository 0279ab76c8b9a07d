#!/usr/bin/env bash
# The whole test suite: native tests under sanitizers, Win32 tests under Wine,
# short fuzz runs. Ends with one summary line over all three.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" || exit 1
"$root/scripts/build.sh" native win32 fuzz || { echo "build failed"; exit 1; }

logs=$(mktemp -d)
status=0
run() {  # run NAME TREE
  echo "== $1"
  ctest --test-dir "$root/build/$2" --output-on-failure -j "$(nproc)" 2>&1 | tee "$logs/$2.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
}
run "native tests (sanitizers)" native
run "Win32 tests under Wine" win32
run "fuzz targets (short runs)" fuzz

passed=0; failed=0
for f in "$logs"/*.log; do
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$f" | tail -1)
  [ -n "$line" ] || continue
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
  passed=$((passed + total - bad)); failed=$((failed + bad))
done
rm -rf "$logs"
[ $failed -eq 0 ] || status=1
echo "$passed passed, $failed failed"
exit $status
