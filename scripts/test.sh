#!/usr/bin/env bash
# The whole test suite: native tests under sanitizers, the archive library's
# again under ThreadSanitizer; the Windows suite under Wine on the 32-bit tree
# (the deliverables) where this machine runs 32-bit programs and on the 64-bit
# tree everywhere; the 32-bit deliverables checked from their files on every
# machine; short fuzz runs. Ends with one summary line over all of them.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/windows-arch.sh"

"$root/scripts/deps.sh" || exit 1
"$root/scripts/build.sh" native tsan win32 win64 fuzz || exit 1

arches=$(dv_runnable_arches)
if dv_runs_arch win32; then
  echo "== this machine runs 32-bit and 64-bit Windows programs under Wine: both Windows trees run the whole suite"
else
  echo "== this machine cannot run 32-bit programs ($(dv_wine_loader win32) --version fails):"
  echo "   the 32-bit deliverables are checked from their files; the 64-bit tree runs the Windows suite under Wine"
fi

logs=$(mktemp -d)
status=0
run() {  # run TITLE FOLDER: ctest in build/FOLDER (a tree, or a part of one)
  local title=$1 folder=$2
  echo "== $title"
  rm -f "$root/build/$folder/wine/restarts.log"
  ctest --test-dir "$root/build/$folder" --output-on-failure -j "$(nproc)" 2>&1 | tee "$logs/${folder//\//_}.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  # Test programs Wine failed to start, and that were started again.
  if [ -s "$root/build/$folder/wine/restarts.log" ]; then
    echo "Test programs that Wine did not start the first time, started again:"
    cat "$root/build/$folder/wine/restarts.log"
  fi
}
run "native tests (sanitizers)" native
run "archive library under ThreadSanitizer" tsan
if [[ " $arches " == *" win32 "* ]]; then
  run "32-bit Windows tests under 32-bit Wine" win32
else
  # Only this part of the tree: the others would list their tests by running
  # them, which needs 32-bit Wine.
  run "32-bit deliverables checked from their files (no Wine)" win32/tests/binaries
fi
run "64-bit Windows tests under 64-bit Wine" win64
run "fuzz targets (short runs)" fuzz

passed=0; failed=0
for f in "$logs"/*.log; do
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$f" | tail -1)
  if [ -z "$line" ]; then
    echo "no ctest summary in $(basename "$f" .log): counted as one failure"
    failed=$((failed + 1)); continue
  fi
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
  passed=$((passed + total - bad)); failed=$((failed + bad))
done
rm -rf "$logs"
[ $failed -eq 0 ] || status=1
if [[ " $arches " == *" win32 "* ]]; then
  echo "Windows architectures run under Wine: win32, win64"
else
  echo "Windows architectures run under Wine: win64 (win32 checked from its files only)"
fi
echo "$passed passed, $failed failed"
exit $status
