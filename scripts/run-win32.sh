#!/usr/bin/env bash
# Runs a 32-bit Windows program on any machine of this project's kind:
#
#   scripts/run-win32.sh [--display] [--wow64] [--dir FOLDER] [--timeout SECONDS] PROGRAM [ARGUMENTS...]
#   scripts/run-win32.sh --start
#   scripts/run-win32.sh --stop
#
# The program runs with FOLDER (default: the current folder) as its current
# folder, where PROGRAM and relative paths are found; its standard output and
# error come back on ours (in the emulated machine: once it has ended); its
# exit code is ours. --display gives it a private X display (for programs with
# windows). --wow64 runs it in a 64-bit prefix, as on 64-bit Windows (its
# system folder redirected). A program still running after SECONDS (default
# 600) is ended.
#
# Exit codes of its own: 124 the program was ended at its time-out (it says
# so on stderr); 125 it could not be run at all (usage, or a machine that did
# not start).
#
# Where this machine runs 32-bit programs it runs it directly under 32-bit
# Wine (tests/harness/wine-env.sh). Where it cannot, or with
# DV_WIN32_EMULATED=1, it runs it in an emulated machine (qemu, no hardware
# acceleration: scripts/guest/), built and cached on first use.
#
# DV_WIN32_SESSION names a folder that keeps one Wine prefix and, emulated,
# one running machine for every call that names it: the test command sets
# it, and stops what it holds with "--stop" when it ends. Without it, a call
# makes its own prefix (and machine) and stops it before returning.
#
# "--start" makes the emulated machine's image (or finds it in the cache) and
# boots the session's machine, then returns; directly under Wine it does
# nothing. The test command and the main job call it as a stage of its own,
# so that nothing with a time-out of its own waits for the image to be made:
# with DV_GUEST_NO_BUILD=1 (set for every test), a call that finds no image
# fails at once (125) instead of making one.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/windows-arch.sh"
. "$root/scripts/guest/qemu.sh"

usage() {
  echo "usage: scripts/run-win32.sh [--display] [--wow64] [--dir FOLDER] [--timeout SECONDS] PROGRAM [ARGUMENTS...]" >&2
  echo "       scripts/run-win32.sh --start  (makes the emulated machine and boots the session's)" >&2
  echo "       scripts/run-win32.sh --stop   (ends what DV_WIN32_SESSION holds)" >&2
  exit 125
}

display=0; folder=$PWD; limit=600; stop=0; start=0; prefix=win32
while [ $# -gt 0 ]; do
  case "$1" in
    --display) display=1; shift ;;
    --wow64) prefix=wow64; shift ;;
    --dir) [ $# -ge 2 ] || usage; folder=$2; shift 2 ;;
    --timeout) [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || usage; limit=$2; shift 2 ;;
    --stop) stop=1; shift ;;
    --start) start=1; shift ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $stop = 1 ] || [ $start = 1 ] || [ $# -ge 1 ] || usage
if [ $stop = 0 ] && [ $start = 0 ]; then
  [ -d "$folder" ] || { echo "run-win32: no folder $folder" >&2; exit 125; }
  folder=$(cd "$folder" && pwd)
fi

session=${DV_WIN32_SESSION:-}
own_session=0
if [ -z "$session" ]; then
  [ $stop = 1 ] && exit 0
  if [ $start = 1 ]; then  # no machine to keep: only the image is made
    dv_runs_arch win32 && exit 0
    "$root/scripts/deps.sh" --emulated >&2 || exit 125
    "$root/scripts/guest/build.sh" >/dev/null || exit 125
    exit 0
  fi
  session=$(mktemp -d /tmp/run-win32.XXXXXX)
  own_session=1
fi
mkdir -p "$session"
session=$(cd "$session" && pwd)
direct_state=$session/direct
direct_wow64_state=$session/direct-wow64
guest=$session/guest

stop_session() {
  [ -d "$direct_state" ] && "$root/tests/harness/wine-env.sh" stop win32 "$direct_state" >/dev/null 2>&1
  [ -d "$direct_wow64_state" ] && "$root/tests/harness/wine-env.sh" stop wow64 "$direct_wow64_state" >/dev/null 2>&1
  [ -d "$guest" ] && dv_qemu_stop "$guest"
  return 0
}
if [ $stop = 1 ]; then stop_session; exit 0; fi
if [ $own_session = 1 ]; then
  trap 'stop_session; rm -rf "$session"' EXIT
fi

timed_out() {
  echo "run-win32: $1 did not end within $limit s and was ended (exit code 124)" >&2
}

if dv_runs_arch win32; then
  [ $start = 1 ] && exit 0
  # The time-out ends the whole process group (Wine's server and display run
  # in sessions of their own and stay for the next call).
  state=$direct_state
  [ $prefix = wow64 ] && state=$direct_wow64_state
  (cd "$folder" && timeout -k 5 "$limit" "$root/tests/harness/wine-env.sh" exec $prefix "$state" "$@")
  rc=$?
  [ $rc -eq 124 ] && timed_out "$1"
  exit $rc
fi

# The emulated machine: built (or found in the cache) and booted on first use
# in this session; one call at a time boots it. Once it runs, the image is
# not looked for again (that costs seconds, and every test program pays it).
if ! dv_guest_alive "$guest"; then
  "$root/scripts/deps.sh" --emulated >&2 || exit 125
  if [ "${DV_GUEST_NO_BUILD:-0}" = 1 ]; then
    image=$("$root/scripts/guest/build.sh" --print) || exit 125
    if [ ! -f "$image/ready" ]; then
      echo "run-win32: the emulated machine has not been made ($image has no 'ready');" \
           "scripts/run-win32.sh --start makes it, and the test command does so in a stage of its own" >&2
      exit 125
    fi
  else
    image=$("$root/scripts/guest/build.sh") || exit 125
  fi
  mkdir -p "$guest"
  exec 9>"$session/guest.lock"
  flock 9
  if ! dv_guest_alive "$guest"; then
    # The guest sees this checkout at its own path (tests hand their programs
    # absolute paths into it); everything else under /host.
    echo "$root" >"$guest/binds"
    dv_qemu_start "$image" "$guest" || exit 125
  fi
  flock -u 9
  exec 9>&-
fi

[ $start = 1 ] && exit 0
dv_guest_run "$guest" "$folder" "$limit" "$display" "$prefix" "$@"
rc=$?
[ $rc -eq 124 ] && timed_out "$1"
exit $rc
