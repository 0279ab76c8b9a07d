#!/usr/bin/env bash
# The whole test suite: native tests under sanitizers, the archive library's
# again under ThreadSanitizer; the Windows suite under Wine on the 32-bit tree
# (the deliverables) where this machine runs 32-bit programs and on the 64-bit
# tree everywhere; the 32-bit deliverables checked from their files on every
# machine; short fuzz runs. Ends with one summary line over all of them.
#
# Where this machine cannot run 32-bit programs (or DV_WIN32_EMULATED=1), the
# 32-bit deliverables run in the emulated machine (scripts/run-win32.sh): the
# plug-in under the 32-bit engine stand-in, the archive library's tests and
# the installation end to end from a 32-bit medium; --win32-full runs the
# whole 32-bit Windows suite there. One emulated machine and one Wine prefix
# serve the whole run; it is stopped when the run ends. Its image is made (or
# found in the cache) beside the build of the trees and waited for in a stage
# of its own, which also boots it: no test, and no listing of a program's
# tests, ever waits for it.
#   scripts/test.sh [--win32-full]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/windows-arch.sh"

win32_full=0
case "${1:-}" in
  "") ;;
  --win32-full) win32_full=1 ;;
  *) echo "usage: scripts/test.sh [--win32-full]" >&2; exit 2 ;;
esac

# Each stage's time is printed when it ends, and all of them at the end.
stage_times=()
timed() {  # timed TITLE COMMAND...: runs the command as one stage, with its status
  local title=$1 began=$SECONDS rc=0; shift
  "$@" || rc=$?
  stage_times+=("$(printf '%5d s  %s' $((SECONDS - began)) "$title")")
  echo "== $title: $((SECONDS - began)) s"
  return $rc
}

# The 32-bit programs of this run share one Wine prefix (and, emulated, one
# machine), ended with the run.
export DV_WIN32_SESSION
DV_WIN32_SESSION=$(mktemp -d /tmp/dv-win32-session.XXXXXX)
guest_pid=
cleanup() {
  # A guest build still running is stopped; it takes down what it mounted.
  if [ -n "$guest_pid" ] && kill -0 "$guest_pid" 2>/dev/null; then
    kill -TERM "$guest_pid" 2>/dev/null
    wait "$guest_pid" 2>/dev/null
  fi
  "$root/scripts/run-win32.sh" --stop
  rm -rf "$DV_WIN32_SESSION"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

"$root/scripts/deps.sh" || exit 1
if ! dv_runs_arch win32; then
  "$root/scripts/deps.sh" --emulated || exit 1
  # Made beside the build: it waits mostly on the network and on one core.
  guest_log=$DV_WIN32_SESSION/guest-build.log
  guest_began=$SECONDS
  "$root/scripts/guest/build.sh" >/dev/null 2>"$guest_log" &
  guest_pid=$!
  echo "== the emulated machine is made (or found in the cache) beside the build; its messages: $guest_log"
fi
timed "build" "$root/scripts/build.sh" native tsan win32 win64 fuzz || exit 1

# The emulated machine: waits for its image, then boots it for the whole run.
prepare_guest() {
  local rc=0 waited=$SECONDS
  wait "$guest_pid" || rc=$?
  guest_pid=
  sed 's/^/   /' "$guest_log"
  echo "   (the build of the trees took $((waited - guest_began)) s; then waited $((SECONDS - waited)) s for the image)"
  if [ $rc -ne 0 ]; then
    echo "== the emulated machine could not be made (exit $rc); no 32-bit program can run" >&2
    return 1
  fi
  "$root/scripts/run-win32.sh" --start || { echo "== the emulated machine did not start" >&2; return 1; }
  echo "   booted in $(cat "$DV_WIN32_SESSION/guest/boot-seconds" 2>/dev/null || echo '?') s"
}
if [ -n "$guest_pid" ]; then
  timed "emulated machine: made or found, and booted" prepare_guest || {
    echo "0 passed, 1 failed"; exit 1; }
fi
# From here on a test never makes the image: it finds it, or fails at once.
export DV_GUEST_NO_BUILD=1

arches=$(dv_runnable_arches)
if dv_runs_arch win32; then
  echo "== this machine runs 32-bit and 64-bit Windows programs under Wine: both Windows trees run the whole suite"
else
  echo "== 32-bit programs do not run directly here ($(dv_wine_loader win32) --version fails, or DV_WIN32_EMULATED=1):"
  echo "   the 32-bit deliverables run in the emulated machine; the 64-bit tree runs the Windows suite under Wine"
fi

# What of the 32-bit suite runs in the emulated machine: run-win32.sh itself,
# the plug-in through its exports (its load tests, PluginDll*, and the 32-bit
# engine stand-in on the example battle: ExampleBattle, PluginScenes, Loader,
# dvhost_*), the archive library's Windows tests, and
# the installation from a 32-bit medium (a typical installation through
# launcher.exe, the overwrite prompt, Cancel answered Yes and the machine as
# it was before), and the same wizard in the machine's 64-bit prefix, as on
# 64-bit Windows (Wow64Installation).
emulated_tests='^(run_win32$|wine_env_|PluginDllLoad\.|PluginDllVersion\.|ExampleBattle\.|PluginScenes\.|Loader\.|dvhost_|dvzip_|'\
'TypicalInstallation\.InstallsEverythingAndEndsTheLauncherWithZero$|OverwritePrompt\.AnswersDecideWhereExistingSharedFilesGo$|'\
'UndoTable\.CancelAndKillLeaveTheMachineAsItWas$|Wow64Installation\.)'
# 150 rounds of damaged archives outlast the test's time-out there (over
# 300 s under a concurrent build); the native and 64-bit trees run it.
emulated_skipped='DvzipTest\.CorruptedBytesNeverYieldWrongFiles$'

logs=$(mktemp -d)
status=0
stage_logs=(); stage_titles=()
run() {  # run TITLE FOLDER [CTEST ARGS...]: ctest in build/FOLDER (a tree, or a part of one)
  local title=$1 folder=$2 began=$SECONDS; shift 2
  echo "== $title"
  rm -f "$root/build/$folder/wine/restarts.log"
  local log=$logs/${#stage_logs[@]}.log
  stage_logs+=("$log"); stage_titles+=("$title")
  ctest --test-dir "$root/build/$folder" --output-on-failure -j "$(nproc)" "$@" 2>&1 | tee "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  stage_times+=("$(printf '%5d s  %s' $((SECONDS - began)) "$title")")
  echo "== $title: $((SECONDS - began)) s"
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
  win32_how="win32 directly under 32-bit Wine"
elif [ $win32_full = 1 ]; then
  export DV_TEST_TIMEOUT_SCALE=4  # processes start many times slower there
  run "32-bit Windows tests, all of them, in the emulated machine" win32
  win32_how="win32 in the emulated machine (the whole suite)"
else
  run "32-bit deliverables checked from their files (no Wine)" win32/tests/binaries
  export DV_TEST_TIMEOUT_SCALE=4  # processes start many times slower there
  run "32-bit deliverables in the emulated machine" win32 -R "$emulated_tests" -E "$emulated_skipped"
  win32_how="win32 in the emulated machine (the deliverables' stage) and checked from its files"
fi
run "64-bit Windows tests under 64-bit Wine" win64
run "fuzz targets (short runs)" fuzz

# "P passed, F failed" of one stage's log, or nothing without a ctest summary.
counts() {
  local line total bad
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -1)
  [ -n "$line" ] || return 1
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
  echo "$((total - bad)) passed, $bad failed"
}

passed=0; failed=0
echo "== results by stage"
for i in "${!stage_logs[@]}"; do
  f=${stage_logs[$i]}
  if ! c=$(counts "$f"); then
    echo "   ${stage_titles[$i]}: no ctest summary, counted as one failure"
    failed=$((failed + 1)); continue
  fi
  echo "   ${stage_titles[$i]}: $c"
  p=${c%% passed*}; b=${c#*, }; b=${b%% failed}
  passed=$((passed + p)); failed=$((failed + b))
done
rm -rf "$logs"
[ $failed -eq 0 ] || status=1
echo "== time by stage"
printf '   %s\n' "${stage_times[@]}"
echo "   $(printf '%5d' "$SECONDS") s  in all"
echo "Windows architectures run: $win32_how; win64 directly under 64-bit Wine"
echo "$passed passed, $failed failed"
exit $status
