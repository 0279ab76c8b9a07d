# Which Windows architectures this machine can run under Wine, and how to
# start Wine for each one. Sourced by the scripts and the Wine harness.
#
# Debian's "wine" command (and wineboot, winepath, … which call it) always
# picks the 32-bit loader when it is installed, even on a kernel that refuses
# 32-bit programs; so nothing here goes through it. Each architecture has its
# own loader, named here once; both are served by the 64-bit wineserver.
#
#   dv_wine_loader ARCH      the loader of win32 or win64, or of wow64: 32-bit
#                            programs in a 64-bit prefix, as on 64-bit
#                            Windows (the 64-bit loader starts the 32-bit one
#                            for them, and their system folder is redirected)
#   dv_wine_server           the wineserver for every prefix
#   dv_runs_arch ARCH        whether this machine runs that architecture
#                            directly (DV_WIN32_EMULATED=1: win32 does not, as
#                            on a kernel without 32-bit support; its programs
#                            then run in the emulated machine: run-win32.sh)
#   dv_runnable_arches       the architectures this machine runs, in order
#   dv_main_arch             the architecture the main job installs with

dv_wine_loader() {
  case "$1" in
    win32) echo /usr/lib/wine/wine ;;
    win64|wow64) echo /usr/lib/wine/wine64 ;;
    *) echo "windows-arch: unknown architecture '$1' (win32, win64 or wow64)" >&2; return 2 ;;
  esac
}

dv_wine_server() { echo /usr/lib/wine/wineserver64; }

# A kernel without 32-bit support refuses the loader itself ("Exec format
# error"), so asking it for its version is the whole test.
dv_runs_arch() {
  local loader
  # 32-bit programs in a 64-bit prefix need both loaders.
  [ "$1" = wow64 ] && { dv_runs_arch win32 && dv_runs_arch win64; return; }
  [ "$1" = win32 ] && [ "${DV_WIN32_EMULATED:-0}" = 1 ] && return 1
  loader=$(dv_wine_loader "$1") || return 2
  [ -x "$loader" ] && "$loader" --version >/dev/null 2>&1
}

dv_runnable_arches() {
  local arch found=()
  for arch in win32 win64; do
    dv_runs_arch "$arch" && found+=("$arch")
  done
  echo "${found[*]}"
}

# The deliverables are 32-bit; where they cannot run, the main job uses the
# 64-bit build of the same sources.
dv_main_arch() {
  if dv_runs_arch win32; then echo win32; else echo win64; fi
}
