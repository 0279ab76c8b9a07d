# Starting, using and stopping the emulated machine that scripts/guest/build.sh
# makes. Sourced by that script and by scripts/run-win32.sh.
#
#   dv_qemu_boot IMAGE SESSION MODE persistent|snapshot
#                       boots in the foreground until the guest powers off
#   dv_qemu_start IMAGE SESSION      boots in the background; returns once the
#                       guest takes jobs (its qemu's pid in SESSION/qemu.pid)
#   dv_guest_run SESSION FOLDER TIMEOUT DISPLAY(0|1) PREFIX(win32|wow64) PROGRAM [ARGS...]
#                       runs one 32-bit program there, in the 32-bit prefix or
#                       in the 64-bit one (as on 64-bit Windows): its output
#                       on ours, its exit code as ours (124 when the time-out
#                       ended it)
#   dv_qemu_stop SESSION             asks the guest to power off, then makes sure
#   dv_qemu_check IMAGE              boots a throwaway guest and runs cmd.exe
#
# IMAGE is the folder build.sh prints; SESSION a host folder the guest shares
# (jobs, console log, pid). Under "snapshot" the guest's writes go to a
# temporary overlay, so the cached image and its Wine prefix stay as built and
# every boot starts from the same prefix.

dv_guest_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# -cpu max alone lets every 32-bit Wine process crash the guest's kernel (its
# iret on a stack switch under SMAP); without SMAP they run.
dv_qemu_args() {  # IMAGE SESSION MODE persistent|snapshot
  local image=$1 session=$2 mode=$3 disk=$4 snap=()
  [ "$disk" = snapshot ] && snap=(-snapshot)
  dv_qemu_cmd=(qemu-system-x86_64 -accel tcg -cpu max,-smap -m 4G -smp 2
    -display none -nodefaults -no-reboot -serial "file:$session/console.log"
    -kernel "$image/vmlinuz" -initrd "$image/initrd.img"
    -append "root=/dev/vda rw console=ttyS0 panic=1 quiet init=/sbin/dv-init dv.mode=$mode"
    -drive "file=$image/guest.ext4,if=virtio,format=raw,cache=unsafe" "${snap[@]}"
    -virtfs local,path=/,mount_tag=host,security_model=none
    -virtfs "local,path=$session,mount_tag=session,security_model=none"
    -nic none)
}

dv_qemu_boot() {
  dv_qemu_args "$@"
  timeout 1800 "${dv_qemu_cmd[@]}" </dev/null
  local rc=$?
  cat "$2/console.log" 2>/dev/null
  return $rc
}

dv_qemu_start() {  # IMAGE SESSION
  local image=$1 session=$2 started=$SECONDS
  rm -rf "$session/ready" "$session/stop" "$session/jobs"
  cp "$dv_guest_scripts/serve.sh" "$session/serve.sh"
  dv_qemu_args "$image" "$session" serve snapshot
  setsid "${dv_qemu_cmd[@]}" </dev/null >"$session/qemu.log" 2>&1 &
  echo $! >"$session/qemu.pid"
  # Booting takes about 15 s on a quiet machine; far longer under load.
  while [ ! -f "$session/ready" ]; do
    if ! kill -0 "$(cat "$session/qemu.pid")" 2>/dev/null; then
      echo "run-win32: the emulated machine stopped while booting; see $session/console.log" >&2
      tail -n 10 "$session/console.log" "$session/qemu.log" >&2
      return 1
    fi
    if [ $((SECONDS - started)) -gt 300 ]; then
      echo "run-win32: the emulated machine did not boot within 300 s; see $session/console.log" >&2
      dv_qemu_stop "$session"
      return 1
    fi
    sleep 0.2
  done
  echo $((SECONDS - started)) >"$session/boot-seconds"
}

dv_guest_alive() {
  [ -f "$1/ready" ] && [ ! -e "$1/stop" ] && kill -0 "$(cat "$1/qemu.pid" 2>/dev/null)" 2>/dev/null
}

dv_guest_run() {  # SESSION FOLDER TIMEOUT DISPLAY PREFIX PROGRAM [ARGS...]
  local session=$1 folder=$2 limit=$3 display=$4 prefix=$5; shift 5
  local jobs=$session/jobs id rc
  id=$(date +%s%N)-$$-$RANDOM
  printf '%s\0' "$folder" "$limit" "$display" "$prefix" "$@" >"$jobs/$id.tmp"
  mv "$jobs/$id.tmp" "$jobs/$id.job"
  # The guest ends the program at its time-out; this wait only guards against
  # a guest that stopped answering.
  local deadline=$((SECONDS + limit + 120))
  while [ ! -f "$jobs/$id.rc" ]; do
    if ! kill -0 "$(cat "$session/qemu.pid")" 2>/dev/null || [ $SECONDS -gt $deadline ]; then
      echo "run-win32: the emulated machine stopped answering; see $session/console.log" >&2
      return 125
    fi
    sleep 0.1
  done
  cat "$jobs/$id.out"
  cat "$jobs/$id.err" >&2
  rc=$(cat "$jobs/$id.rc")
  rm -f "$jobs/$id".*
  return "$rc"
}

dv_qemu_stop() {  # SESSION
  local session=$1 pid
  pid=$(cat "$session/qemu.pid" 2>/dev/null) || return 0
  touch "$session/stop"
  for _ in $(seq 1 150); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill "$pid" 2>/dev/null || true
  rm -f "$session/qemu.pid" "$session/ready"
}

dv_qemu_check() {  # IMAGE
  local session out
  session=$(mktemp -d /tmp/dv-guest-check.XXXXXX)
  dv_qemu_start "$1" "$session" || { rm -rf "$session"; return 1; }
  out=$(dv_guest_run "$session" / 300 0 win32 cmd.exe /c echo dv-guest-ok)
  local rc=$?
  dv_qemu_stop "$session"
  echo "boot check: boot $(cat "$session/boot-seconds") s, cmd.exe said '${out%$'\r'}' (exit $rc)"
  rm -rf "$session"
  [ $rc -eq 0 ] && [[ "$out" == dv-guest-ok* ]]
}
