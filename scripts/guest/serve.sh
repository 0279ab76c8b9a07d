# Sourced by the emulated machine's init (scripts/guest/init.sh) from the
# session folder: starts one display and one wineserver, then runs the jobs
# that the host drops into the session folder until the host asks it to stop
# (the file "stop"), and powers off. The init has set up Wine's environment
# (the prefix baked into the image) and start_display, power_off.
#
# Shares (virtio-9p): "host" is the host's whole file system, mounted here at
# /host; "session" the session folder, at /session. The host folders listed
# in /session/binds appear at their own paths too, so that the absolute paths
# a test hands its program mean the same here.
#
# A job is the file /session/jobs/ID.job: NUL-separated fields
#   FOLDER TIMEOUT DISPLAY(0|1) PREFIX(win32|wow64) PROGRAM [ARGUMENTS...]
# and its results ID.out, ID.err, then ID.rc (written last). PREFIX wow64 runs
# the 32-bit program in the image's 64-bit prefix, as on 64-bit Windows; that
# prefix's server and services start with its first job.

# Host path -> path here: under a bound folder it is the same, else under /host.
guest_path() {
  local p=$1 b
  for b in "${binds[@]}"; do
    case "$p" in "$b"|"$b"/*) echo "$p"; return ;; esac
  done
  echo "/host$p"
}

# The 64-bit prefix's environment, its server and services started once.
use_prefix64() {
  export WINEPREFIX=/opt/dv/prefix64 WINEARCH=win64 WINELOADER=/usr/lib/wine/wine64
  exec 7>/tmp/prefix64.lock
  flock 7
  if [ ! -e /tmp/prefix64.up ]; then
    setsid "$WINESERVER" -p </dev/null >/dev/null 2>&1
    setsid "$WINELOADER" wineboot </dev/null >/dev/null 2>&1
    setsid "$WINELOADER" explorer.exe /desktop </dev/null >/dev/null 2>&1 &
    sleep 1
    touch /tmp/prefix64.up
  fi
  flock -u 7
  exec 7>&-
}

run_job() {  # run_job ID: runs one job and writes its results beside it
  local id=$1 fields folder limit display prefix program rc
  mapfile -d '' fields <"/session/jobs/$id.run"
  folder=$(guest_path "${fields[0]}"); limit=${fields[1]}; display=${fields[2]}
  prefix=${fields[3]}; program=${fields[4]}
  case "$program" in /*) program=$(guest_path "$program") ;; esac
  (
    cd "$folder" || exit 126
    [ "$prefix" = wow64 ] && use_prefix64
    [ "$display" = 1 ] || unset DISPLAY
    # Its own process group, so that a time-out ends every process it started.
    exec setsid -w timeout -k 5 "$limit" "$WINELOADER" "$program" "${fields[@]:5}"
  ) </dev/null >"/session/jobs/$id.out" 2>"/session/jobs/$id.err"
  rc=$?
  # What the program wrote reaches the host before the host reads it.
  sync
  echo "$rc" >"/session/jobs/$id.rc.tmp"
  mv "/session/jobs/$id.rc.tmp" "/session/jobs/$id.rc"
}

serve_jobs() {
  # With the page cache: without it Wine's one pread of a large PE section
  # comes back short and the rest of the section stays zeros. The host does
  # not change what a running program reads, and sync after every job writes
  # its files through.
  mkdir -p /host
  mount -t 9p -o trans=virtio,version=9p2000.L,cache=loose host /host || power_off
  binds=()
  if [ -f /session/binds ]; then
    mapfile -t binds </session/binds
    for b in "${binds[@]}"; do
      mkdir -p "$b" && mount --bind "/host$b" "$b"
    done
  fi
  start_display
  # One wineserver for every job, and the prefix's services started with their
  # output detached (they keep whatever standard handles they inherit).
  setsid "$WINESERVER" -p </dev/null >/dev/null 2>&1
  setsid wine wineboot </dev/null >/dev/null 2>&1
  setsid wine explorer.exe /desktop </dev/null >/dev/null 2>&1 &
  sleep 1
  mkdir -p /session/jobs
  echo "$(cut -d' ' -f1 /proc/uptime)" >/session/ready
  while [ ! -e /session/stop ]; do
    local job id
    for job in /session/jobs/*.job; do
      [ -e "$job" ] || continue
      id=$(basename "$job" .job)
      mv "$job" "/session/jobs/$id.run" 2>/dev/null || continue
      run_job "$id" &
    done
    sleep 0.1
  done
  "$WINESERVER" -k 2>/dev/null
  [ -e /tmp/prefix64.up ] && WINEPREFIX=/opt/dv/prefix64 "$WINESERVER" -k 2>/dev/null
  power_off
}

serve_jobs
