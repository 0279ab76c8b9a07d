#!/usr/bin/env bash
# scripts/run-win32.sh as its callers use it, on the 32-bit probe program:
# output, exit code and current folder come through; --wow64 runs it in a
# 64-bit prefix; a window is drawn on the display it gives; a program that hangs is ended at its time-out with 124.
# Runs wherever run-win32.sh decides (directly, or emulated).
#   run-win32-test.sh RUN_PROBE_EXE
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
run=$here/../../scripts/run-win32.sh
probe=$1
work=$(mktemp -d)
# One prefix (and machine) for all the cases: the test command's, or our own.
if [ -z "${DV_WIN32_SESSION:-}" ]; then
  export DV_WIN32_SESSION=$work/session
  trap '"$run" --stop; rm -rf "$work"' EXIT
else
  trap 'rm -rf "$work"' EXIT
fi
cp "$probe" "$work/run_probe.exe"
echo "from the folder" >"$work/note.txt"
failures=0

matches() { [ -z "$1" ] || grep -qE "$1" "$2"; }  # an empty pattern: anything

# check NAME EXPECTED_CODE STDOUT_PATTERN STDERR_PATTERN -- COMMAND...
check() {
  local name=$1 want=$2 out_re=$3 err_re=$4; shift 5
  local rc
  "$@" >"$work/out" 2>"$work/err"
  rc=$?
  if [ "$rc" != "$want" ] || ! matches "$out_re" "$work/out" || ! matches "$err_re" "$work/err"; then
    echo "FAIL $name: exit $rc (want $want)"
    echo "  stdout:"; sed 's/^/    /' "$work/out"
    echo "  stderr:"; sed 's/^/    /' "$work/err"
    failures=$((failures + 1))
  else
    echo "ok   $name: exit $rc"
  fi
}

check "prints, exit code and folder" 7 '^pointer bits 32.*' 'probe: to stderr' -- \
  "$run" --dir "$work" run_probe.exe print 7
check "in the 32-bit prefix" 0 '^on 64-bit Windows no' '' -- \
  "$run" --dir "$work" run_probe.exe print 0
check "in the 64-bit prefix (--wow64), as on 64-bit Windows" 0 '^on 64-bit Windows yes' '' -- \
  "$run" --wow64 --dir "$work" run_probe.exe print 0
check "exit code 0" 0 'note: from the folder' '' -- \
  "$run" --dir "$work" run_probe.exe print 0
check "relative program from the current folder" 5 'note: from the folder' '' -- \
  bash -c "cd '$work' && exec '$run' run_probe.exe print 5"
check "window on its display" 0 '^window pixel 0080ff' '' -- \
  "$run" --display --timeout 300 --dir "$work" run_probe.exe window
check "hang ended at the time-out" 124 '^hanging' 'did not end within 20 s and was ended' -- \
  "$run" --timeout 20 --dir "$work" run_probe.exe hang
check "no such folder" 125 '' 'no folder' -- \
  "$run" --dir "$work/missing" run_probe.exe print 0

# Where the emulated machine is used, a call made for a test never makes its
# image (that takes minutes and has a stage of its own): with no image in the
# cache it fails at once and says how to make one.
. "$here/../../scripts/windows-arch.sh"
if ! dv_runs_arch win32; then
  mkdir -p "$work/empty-cache"
  check "no image: refused at once, not made" 125 '' 'has not been made.*--start makes it' -- \
    env DV_GUEST_NO_BUILD=1 DV_GUEST_CACHE="$work/empty-cache" DV_WIN32_SESSION="$work/other-session" \
        "$run" --dir "$work" run_probe.exe print 0
  [ -z "$(ls -A "$work/empty-cache" 2>/dev/null | grep -v '\.lock$')" ] ||
    { echo "FAIL a call made for a test began an image: $(ls "$work/empty-cache")"; failures=$((failures + 1)); }
fi

[ $failures -eq 0 ]
