#!/usr/bin/env bash
# Private Wine environment for the Windows tests: one WINEPREFIX and one Xvfb
# display per state folder, started on first use and stopped by "stop". ARCH
# is win32 or win64: the prefix's architecture and the loader that runs its
# programs; or wow64: the 32-bit tree's programs in a 64-bit prefix, as on
# 64-bit Windows.
#   wine-env.sh exec ARCH STATE PROGRAM [ARGS...]   run a Windows program there
#   wine-env.sh test ARCH STATE PROGRAM [ARGS...]   run a GoogleTest program there
#   wine-env.sh start ARCH STATE                    make sure prefix and display are up
#   wine-env.sh stop ARCH STATE                     end the display and the wineserver
#   wine-env.sh env ARCH STATE                      print the variables and the
#                                                   wine/wineserver functions to eval
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/windows-arch.sh"

if [ $# -lt 3 ]; then
  echo "usage: wine-env.sh start|exec|test|env|stop ARCH STATE ..." >&2; exit 2
fi
cmd=$1; arch=$2; state=$3; shift 3
loader=$(dv_wine_loader "$arch")
mkdir -p "$state"
state=$(cd "$state" && pwd)

# Where 32-bit programs cannot run here (or DV_WIN32_EMULATED=1), win32 runs in
# the emulated machine through run-win32.sh: kept running for the test
# command's session (DV_WIN32_SESSION) or, without one, for this state folder
# until "stop". wow64 runs there in the machine's 64-bit prefix.
if { [ "$arch" = win32 ] || [ "$arch" = wow64 ]; } && ! dv_runs_arch win32; then
  run_win32=$here/../../scripts/run-win32.sh
  how=()
  [ "$arch" = wow64 ] && how=(--wow64)
  # A test never waits for the machine's image to be made: that has a stage
  # of its own (run-win32.sh --start) before any test.
  export DV_GUEST_NO_BUILD=1
  own=0
  [ -n "${DV_WIN32_SESSION:-}" ] || { export DV_WIN32_SESSION=$state/session; own=1; }
  case "$cmd" in
    start) exec "$run_win32" --timeout 300 cmd.exe /c exit 0 ;;
    exec|test)
      # ctest's kill at a test's time-out ends only this side, and the
      # program's output comes back when it ends: the machine ends a test's
      # program itself a little before (DV_TEST_TIMEOUT, set by dv_gtest), so
      # that nothing outlives its test and what it wrote is shown.
      limit=1800
      if [[ "${DV_TEST_TIMEOUT:-}" =~ ^[1-9][0-9]*$ ]]; then
        limit=$((DV_TEST_TIMEOUT > 60 ? DV_TEST_TIMEOUT - 15 : DV_TEST_TIMEOUT))
      fi
      exec "$run_win32" --display "${how[@]}" --dir "$PWD" --timeout "$limit" "$@" ;;
    stop) [ $own = 0 ] || exec "$run_win32" --stop; exit 0 ;;
    *) echo "wine-env: $cmd is not available for $arch in the emulated machine" >&2; exit 2 ;;
  esac
fi

export WINEPREFIX="$state/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
prefix_arch=$arch
[ "$arch" = wow64 ] && prefix_arch=win64
export WINEARCH=$prefix_arch
export WINELOADER=$loader
export WINESERVER=$(dv_wine_server)
wine() { "$WINELOADER" "$@"; }
wineserver() { "$WINESERVER" "$@"; }

# A prefix made for the other architecture cannot be reused.
if [ -f "$state/prefix.ready" ] && [ "$(cat "$state/prefix.ready")" != "$arch" ]; then
  rm -f "$state/prefix.ready"
fi

display_alive() {
  [ -f "$state/display" ] || return 1
  local pid
  pid=$(cat "$state/xvfb.pid" 2>/dev/null) || return 1
  kill -0 "$pid" 2>/dev/null
}

start_display() {
  display_alive && return 0
  # The number of an earlier server must not be read while the new one's file
  # is being made (it is truncated in the background): none is left to read.
  rm -f "$state/display" "$state/display.tmp"
  # -displayfd picks a free display number and writes it once the server is ready.
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
      3>"$state/display.tmp" </dev/null >"$state/xvfb.log" 2>&1 &
  echo $! >"$state/xvfb.pid"
  local number
  for _ in $(seq 1 100); do
    number=$(tr -dc '0-9' <"$state/display.tmp" 2>/dev/null || true)
    # Whole once the line ends.
    if [ -n "$number" ] && grep -q . "$state/display.tmp" 2>/dev/null && [ "$(tail -c 1 "$state/display.tmp")" = "" ]; then
      echo "$number" >"$state/display"
      return 0
    fi
    sleep 0.1
  done
  echo "wine-env: Xvfb did not start (see $state/xvfb.log)" >&2
  return 1
}

start_prefix() {
  export DISPLAY=":$(cat "$state/display")"
  if [ ! -f "$state/prefix.ready" ]; then
    rm -rf "$WINEPREFIX"
    if ! dv_runs_arch "$arch"; then
      echo "wine-env: this machine cannot run $arch programs ($loader --version fails)" >&2
      return 1
    fi
    setsid "$loader" wineboot -i </dev/null >"$state/wineboot.log" 2>&1 || true
    wineserver -w
    # Wine draws the title-bar buttons with its Marlett symbol font and looks
    # for it in the prefix's font folder; without it they show as letters.
    cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    # Without a window manager a maximised window keeps its normal size unless
    # Wine manages the windows itself.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d Y /f </dev/null >/dev/null 2>&1
    # "Arial" drawn with a font of the same metrics, so texts fit their boxes.
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f </dev/null >/dev/null 2>&1
    wineserver -w
    echo "$arch" >"$state/prefix.ready"
  fi
  # One persistent wineserver, and the prefix's services warmed up with their
  # output detached: processes Wine starts in the background inherit the
  # standard handles of whichever program started them, and would hold a test
  # runner's pipes open.
  if [ ! -f "$state/server.up" ]; then
    setsid "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true
    setsid "$loader" wineboot </dev/null >/dev/null 2>&1 || true
    # The desktop process is otherwise started by the first program that shows
    # a window, with that program's standard handles.
    setsid "$loader" explorer.exe /desktop </dev/null >/dev/null 2>&1 &
    for _ in $(seq 1 50); do
      pgrep -f 'explorer.exe /desktop' >/dev/null && break
      sleep 0.1
    done
    sleep 0.5
    touch "$state/server.up"
  fi
}

start() {
  exec 9>"$state/lock"
  flock 9
  start_display && start_prefix
  local ok=$?
  flock -u 9
  exec 9>&-
  return $ok
}

# Starts prefix and display, or says what failed and where to read more.
start_or_explain() {
  if ! start </dev/null >>"$state/start.log" 2>&1; then
    echo "wine-env: the $arch Wine environment in $state did not start; see $state/start.log" >&2
    tail -n 5 "$state/start.log" >&2
    exit 1
  fi
}

# A GoogleTest program writes and flushes its banner before its first test
# runs, so one that ends in failure having written nothing never reached a
# test: now and then, under load, Wine fails to start a process. Such a start
# is tried once more, and said so in the output and in restarts.log, which the
# test script reports. Any other ending, whatever it wrote, stands.
run_test() {
  local out rc
  out=$(mktemp "$state/test-output.XXXXXX")
  set +e
  "$loader" "$@" 2>&1 | tee "$out"
  rc=${PIPESTATUS[0]}
  set -e
  if [ "$rc" -ne 0 ] && [ ! -s "$out" ]; then
    rm -f "$out"
    echo "$(date '+%F %T') $(basename "$1") $2: ended with $rc before writing anything; started again" \
      >>"$state/restarts.log"
    echo "wine-env: the program ended with $rc before writing anything; starting it again"
    exec "$loader" "$@" 2>&1
  fi
  rm -f "$out"
  exit "$rc"
}

case "$cmd" in
  start) start_or_explain ;;
  exec)
    start_or_explain
    export DISPLAY=":$(cat "$state/display")"
    exec "$loader" "$@" ;;
  test)
    start_or_explain
    export DISPLAY=":$(cat "$state/display")"
    case " $* " in *" --gtest_list_tests "*) exec "$loader" "$@" ;; esac
    run_test "$@" ;;
  env)
    start_or_explain
    echo "export WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all WINEARCH=$prefix_arch WINELOADER='$WINELOADER'" \
         "WINESERVER='$WINESERVER' WINEDLLOVERRIDES='$WINEDLLOVERRIDES' DISPLAY=':$(cat "$state/display")'"
    echo 'wine() { "$WINELOADER" "$@"; }; wineserver() { "$WINESERVER" "$@"; }' ;;
  stop)
    wineserver -k 2>/dev/null || true
    if [ -f "$state/xvfb.pid" ]; then kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true; fi
    rm -f "$state/display" "$state/xvfb.pid" "$state/server.up" ;;
  *) echo "usage: wine-env.sh start|exec|test|env|stop ARCH STATE ..." >&2; exit 2 ;;
esac
