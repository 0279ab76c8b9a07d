#!/usr/bin/env bash
# The main job: build the Windows deliverables, the stand-ins and the
# click-through driver (no test program), check the 32-bit deliverables from
# their files, assemble the installation medium (build target "medium", in
# build/<tree>/installation-medium), and install the product from it under
# Wine in a private prefix, the way a user would. The deliverables are 32-bit;
# on a machine that cannot run 32-bit programs the medium is made of the
# 64-bit build of the same sources.
#
#   scripts/install.sh                 unattended: a driver program clicks through
#                                      every screen on a private Xvfb display and
#                                      takes a screenshot of each
#   scripts/install.sh --interactive   the installer opens on your own $DISPLAY
#                                      for you to click through
#   scripts/install.sh --remove        unattended, and then the installation is
#                                      removed again with the remover it left,
#                                      with a screenshot of each of its screens
#                                      and a listing of what stayed
#   scripts/install.sh --win32         unattended, from the medium of the 32-bit
#                                      deliverables even where this machine cannot
#                                      run them: then in the emulated machine
#                                      (scripts/run-win32.sh), where the installed
#                                      files are copied out to be listed
#
# Ends by printing the installed files, where the screenshots are and the
# time each phase took.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/windows-arch.sh"
# Whatever fails says what it was; the commands' own messages are above it.
trap 'echo "install: failed at line $LINENO: $BASH_COMMAND" >&2' ERR

interactive=0; want_win32=0; remove=0
case "${1:-}" in
  "") ;;
  --interactive) interactive=1 ;;
  --win32) want_win32=1 ;;
  --remove) remove=1 ;;
  *) echo "usage: scripts/install.sh [--interactive | --win32 | --remove]" >&2; exit 2 ;;
esac
user_display=${DISPLAY:-}
if [ $interactive = 1 ] && [ -z "$user_display" ]; then
  echo "install: --interactive needs a display (DISPLAY is not set)" >&2
  exit 2
fi

# Each phase's time is printed when it ends, and all of them at the end.
phase_name=""; phase_start=$SECONDS; phase_times=()
phase() {  # phase NAME: ends the running phase and starts NAME ("" ends the last)
  if [ -n "$phase_name" ]; then
    local took=$((SECONDS - phase_start))
    phase_times+=("$(printf '%5d s  %s' "$took" "$phase_name")")
    echo "== $phase_name: $took s"
  fi
  phase_name=$1; phase_start=$SECONDS
}

phase "packages"
"$root/scripts/deps.sh"
arch=$(dv_main_arch)
emulated=0
guest_pid=
if [ $want_win32 = 1 ] && [ "$arch" != win32 ]; then
  arch=win32; emulated=1
  "$root/scripts/deps.sh" --emulated
  # The emulated machine's image is made (or found in the cache) beside the
  # build: it waits mostly on the network and on one core.
  guest_log=$(mktemp /tmp/dv-guest-build.XXXXXX.log)
  "$root/scripts/guest/build.sh" >/dev/null 2>"$guest_log" &
  guest_pid=$!
  trap 'kill -TERM "$guest_pid" 2>/dev/null; wait "$guest_pid" 2>/dev/null' EXIT
  echo "== the emulated machine is made (or found in the cache) beside the build; its messages: $guest_log"
fi

# Only what this job runs or ships is built, never the test programs:
# the deliverables, the stand-ins, the medium and the click-through driver.
deliverables=(--target launcher --target instwiz --target dvplugin)
shipped_standins=(--target dvzip --target VBRun60)
main_job=(--target medium --target autoinstall --target autoremove --target dvhost)

# The 32-bit deliverables are built and checked from their files (headers,
# exports, version information: tests/binaries) on every machine; their
# compiler also proves every export and host service stdcall.
phase "32-bit deliverables: build"
if [ "$arch" = win32 ]; then
  [ $emulated = 0 ] || echo "== this machine cannot run 32-bit programs: installing from the 32-bit medium in the emulated machine"
  "$root/scripts/build.sh" "${deliverables[@]}" "${shipped_standins[@]}" "${main_job[@]}" win32
else
  echo "== this machine cannot run 32-bit programs: installing from the 64-bit build of the same sources (scripts/install.sh --win32 installs the 32-bit programs in an emulated machine)"
  "$root/scripts/build.sh" "${deliverables[@]}" "${shipped_standins[@]}" win32
fi
phase "32-bit deliverables: check from their files"
ctest --test-dir "$root/build/win32/tests/binaries" --output-on-failure
if [ "$arch" = win64 ]; then
  phase "64-bit build for the installation"
  "$root/scripts/build.sh" "${deliverables[@]}" "${shipped_standins[@]}" "${main_job[@]}" win64
fi

build=$root/build/$arch
medium=$build/installation-medium
state=$root/build/install-state
shots=$root/build/screenshots
wine_env=$root/tests/harness/wine-env.sh
run_win32=$root/scripts/run-win32.sh

windows_path() { echo "Z:${1//\//\\}"; }

# --- The installation medium ---------------------------------------------------
phase "installation medium"
echo "== assembling the installation medium in $medium"
cmake --build "$build" --target medium
ls -l "$medium"

# A fresh private Wine prefix and display for this installation.
"$wine_env" stop "$arch" "$state" >/dev/null 2>&1 || true
rm -rf "$state"
if [ $emulated = 1 ]; then
  # The emulated machine keeps its own prefix: what the listing shows is
  # copied out of it into $state/drive_c.
  phase "emulated machine: made or found, and booted"
  guest_rc=0
  wait "$guest_pid" || guest_rc=$?
  guest_pid=
  cat "$guest_log"; rm -f "$guest_log"
  [ $guest_rc -eq 0 ] || { echo "== the emulated machine could not be made (exit $guest_rc)" >&2; exit 1; }
  export DV_WIN32_SESSION=$state/session
  mkdir -p "$DV_WIN32_SESSION"
  trap '"$run_win32" --stop >/dev/null 2>&1 || true' EXIT
  "$run_win32" --start
  export DV_GUEST_NO_BUILD=1
  "$run_win32" --timeout 600 cmd.exe /c mkdir 'C:\windows\desktop'
  drive_c=$state/drive_c
else
  trap '"$wine_env" stop "$arch" "$state" >/dev/null 2>&1 || true' EXIT
  phase "Wine prefix"
  echo "== starting a private $arch Wine prefix (first start takes a few seconds)"
  "$wine_env" start "$arch" "$state"
  eval "$("$wine_env" env "$arch" "$state")"
  drive_c=$WINEPREFIX/drive_c
  mkdir -p "$drive_c/windows/desktop"  # where the shortcuts go
fi

# --- Demonstration: the overwrite question --------------------------------------
# Not part of an installation: an older copy of one shared file, as an earlier
# installation would have left it, so that the wizard asks whether to replace
# it and the screenshots show that question too.
show_overwrite_question() {
  if [ $emulated = 1 ]; then
    "$run_win32" cmd.exe /c echo Dravik grid control 2.0 '(older)>C:\windows\system32\dvgrid21.ocx'
  else
    printf 'Dravik grid control 2.0 (older)\r\n' >"$drive_c/windows/system32/dvgrid21.ocx"
  fi
}
show_overwrite_question

# --- The installation -----------------------------------------------------------
phase "installation"
if [ $interactive = 1 ]; then
  echo "== the installer opens on $user_display; click through it"
  (cd "$medium" && DISPLAY=$user_display wine launcher.exe </dev/null)
  wineserver -w
else
  echo "== installing unattended; screenshots go to $shots"
  rm -rf "$shots"
  mkdir -p "$shots"
  if [ $emulated = 1 ]; then
    "$run_win32" --display --timeout 1800 --dir "$medium" "$build/tools/autoinstall.exe" \
      "$(windows_path "$medium")" "$(windows_path "$shots")"
  else
    (cd "$medium" && wine "$build/tools/autoinstall.exe" \
       "$(windows_path "$medium")" "$(windows_path "$shots")" </dev/null)
  fi
  for bmp in "$shots"/*.bmp; do
    convert "$bmp" "${bmp%.bmp}.png" && rm "$bmp"
  done
fi

# --- What was installed -------------------------------------------------------------
phase "listing"
maps=games/Ambrel2/maps
if [ $emulated = 1 ]; then
  # Copied out but for the thousands of map files, which are only counted:
  # each file costs a process's worth of time in there.
  echo "== copying the installed files out of the emulated machine"
  mkdir -p "$drive_c/windows/system32" "$drive_c/windows/desktop"
  printf '%s\r\n' '\maps\' >"$state/not-copied.txt"
  "$run_win32" --timeout 1200 cmd.exe /c \
    xcopy 'C:\Dravik2' "$(windows_path "$drive_c/Dravik2")" /e /i /q /h /y "/exclude:$(windows_path "$state/not-copied.txt")" '&' \
    copy 'C:\windows\system32\dvrt21.dll' "$(windows_path "$drive_c/windows/system32")" '&' \
    copy 'C:\windows\system32\dvgrid21.ocx' "$(windows_path "$drive_c/windows/system32")" '&' \
    xcopy 'C:\windows\desktop' "$(windows_path "$drive_c/windows/desktop")" /e /i /q /h /y >/dev/null || true
  maps_windows=${maps//\//\\}
  map_count=$("$run_win32" cmd.exe /c dir /b /a-d "C:\\Dravik2\\$maps_windows" 2>/dev/null | grep -c . || true)
else
  map_count=$(find "$drive_c/Dravik2/$maps" -type f 2>/dev/null | wc -l)
fi
echo "== installed into C:\\Dravik2\\ ($drive_c/Dravik2)"
if [ -d "$drive_c/Dravik2" ]; then
  (cd "$drive_c/Dravik2" && find . -type f -not -path "./$maps/*" -printf '%8s  %P\n' | sort -k2)
  echo "          $maps: $map_count map files"
else
  echo "   (nothing: the installation did not finish)"
fi
# The shared files and the shortcuts, after the installation and after its removal.
show_machine() {
  echo "== shared files in the system folder$1"
  for f in dvrt21.dll dvgrid21.ocx; do
    printf '   %s: ' "$f"; tr -d '\r' <"$drive_c/windows/system32/$f" 2>/dev/null || echo "(missing)"
  done
  echo "== desktop shortcuts (c:\\windows\\desktop)"
  ls -l "$drive_c/windows/desktop"
}
show_machine ""

# --- The removal -------------------------------------------------------------------
if [ $remove = 1 ]; then
  phase "removal"
  echo "== removing the installation with C:\\Dravik2\\Uninstall.exe"
  (cd "$drive_c" && wine "$build/tools/autoremove.exe" 'C:\Dravik2\' "$(windows_path "$shots")" </dev/null)
  for bmp in "$shots"/remove-*.bmp; do
    convert "$bmp" "${bmp%.bmp}.png" && rm "$bmp"
  done
  phase "what stayed"
  echo "== after the removal"
  if [ -e "$drive_c/Dravik2" ]; then
    echo "   C:\\Dravik2\\ is still there:"
    (cd "$drive_c/Dravik2" && find . -printf '%8s  %P\n' | sort -k2)
  else
    echo "   C:\\Dravik2\\ is gone"
  fi
  show_machine " (they stay: other programs may use them)"
  echo "== the remover's copies in the temporary folder (the next start removes them)"
  ls "$drive_c"/users/*/Temp/ 2>/dev/null | grep '^~dvremove' || echo "   none"
fi
if [ $interactive = 0 ]; then
  echo "== screenshots: $shots"
  ls "$shots"
fi
phase ""
echo "== time by phase"
printf '   %s\n' "${phase_times[@]}"
echo "   $(printf '%5d' "$SECONDS") s  in all"
