#!/usr/bin/env bash
# Builds the emulated machine that runs 32-bit Windows programs where this
# machine's kernel cannot: a Debian amd64 system with 32-bit Wine, made from
# Debian's packages through the mirror this machine's apt already uses, in a
# raw ext4 image (mkfs.ext4 -d: no loop mount), with its Wine prefixes made
# once inside it: the 32-bit one, and a 64-bit one for 32-bit programs as on
# 64-bit Windows. Prints the folder that holds it:
#   guest.ext4  vmlinuz  initrd.img  ready (written last, after a boot check)
#
#   scripts/guest/build.sh [--print]   build when missing; --print only names the folder
#
# The folder is $DV_GUEST_CACHE (default /var/cache/dravik-guest) / a hash of
# what goes into the image (the recipe's number below, the guest's init, the
# package list, the release), so a change to any of them builds a new one and
# an unchanged one is reused. Messages go to stderr; the build log to the
# folder's build.log.
#
# A folder without "ready" is never used: a build that was killed or failed
# is started over from nothing by the next run, which first takes down the
# mounts left inside that folder (mmdebstrap mounts proc, sys, dev/pts and
# dev/shm into the root it makes) and removes nothing while one remains. Two
# runs at once do not both build: the second waits for the first's lock.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/qemu.sh"
. "$here/mounts.sh"

# Raise when the way the image is made changes in a way the hash below does
# not see (the steps of this script).
recipe=4
packages=(linux-image-amd64 initramfs-tools kmod mount procps util-linux iproute2
          wine wine64 wine32:i386 xvfb xauth fonts-wine fonts-liberation)

# The release and mirrors this machine's apt uses, read now, written nowhere.
apt_sources() {
  apt-get indextargets --format '$(SITE) $(RELEASE)' | sort -u
}
release=$(apt_sources | awk '$2 !~ /-/ {print $2; exit}')
[ -n "$release" ] || { echo "guest: no Debian release in this machine's apt configuration" >&2; exit 1; }

key=$( { echo "recipe $recipe"; cat "$here/init.sh"; echo "$release ${packages[*]}"; } | sha256sum | cut -c1-16)
cache=${DV_GUEST_CACHE:-/var/cache/dravik-guest}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
dir=$cache/$key

if [ "${1:-}" = --print ]; then echo "$dir"; exit 0; fi
if [ -f "$dir/ready" ]; then echo "$dir"; exit 0; fi

exec 8>"$cache/$key.lock"
if ! flock -n 8; then
  echo "guest: another run is building the emulated machine in $dir; waiting for it to finish" >&2
  flock 8
fi
if [ -f "$dir/ready" ]; then echo "$dir"; exit 0; fi

# Whatever is here is an earlier build that did not finish.
if [ -e "$dir" ]; then
  echo "guest: an earlier build of $dir did not finish; starting it over" >&2
  dv_remove_tree "$dir" || exit 1
fi
mkdir -p "$dir"
log=$dir/build.log
root=$dir/root
step_start=$SECONDS
step() { echo "guest: $1 ($((SECONDS - step_start)) s so far)" >&2; }
fail() {
  dv_unmount_below "$dir" || true
  echo "guest: $1; see $log" >&2
  tail -n 15 "$log" >&2
  exit 1
}

# Killed or stopped with a signal: end the child that works, then take down
# what it mounted, so that nothing stays mounted inside the cache.
worker=
on_signal() {
  trap - INT TERM HUP
  echo "guest: build interrupted; taking down what it mounted" >&2
  [ -n "$worker" ] && kill -TERM -- "-$worker" 2>/dev/null
  [ -n "$worker" ] && wait "$worker" 2>/dev/null
  dv_unmount_below "$dir" || true
  exit 130
}
trap on_signal INT TERM HUP
# Runs a command in a session of its own, so a signal ends all of it. It
# inherits the build's lock: should this script be killed outright, a later
# run waits for what it left running instead of removing the folder under it.
work() {
  setsid "$@" &
  worker=$!
  local rc=0
  wait "$worker" || rc=$?
  worker=
  return $rc
}

step "downloading and unpacking Debian $release with 32-bit Wine (about 2 GB, several minutes)"
sources=()
while read -r site suite; do
  sources+=("deb $site $suite main")
done < <(apt_sources)
work mmdebstrap --mode=root --variant=apt --architectures=amd64,i386 \
  --include="$(IFS=,; echo "${packages[*]}")" \
  "$release" "$root" "${sources[@]}" >"$log" 2>&1 </dev/null || fail "making the guest's root failed"
# mmdebstrap takes down its own mounts when it ends; make sure of it.
dv_unmount_below "$dir" || fail "mounts stayed inside $root"
install -m 755 "$here/init.sh" "$root/sbin/dv-init"
cp "$root"/boot/vmlinuz-* "$dir/vmlinuz"
cp "$root"/boot/initrd.img-* "$dir/initrd.img"
rm -rf "$root"/var/cache/apt/archives/*.deb "$root"/var/lib/apt/lists/*

step "making the image"
work mkfs.ext4 -q -F -L dvguest -d "$root" "$dir/guest.ext4" 8G >>"$log" 2>&1 </dev/null || fail "mkfs.ext4 failed"
dv_remove_tree "$root" || fail "the unpacked root could not be removed"

step "making the 32-bit and the 64-bit Wine prefix inside the guest (minutes)"
empty=$dir/empty; mkdir -p "$empty"
work bash -c '. "$1/qemu.sh"; dv_qemu_boot "$2" "$3" bake persistent' _ "$here" "$dir" "$empty" \
  >>"$log" 2>&1 </dev/null || true
rm -rf "$empty"
grep -q 'dv-guest: win32 prefix made' "$log" || fail "making the 32-bit Wine prefix inside the guest failed"
grep -q 'dv-guest: win64 prefix made' "$log" || fail "making the 64-bit Wine prefix inside the guest failed"

step "checking that the guest boots and runs a 32-bit program"
if ! dv_qemu_check "$dir" >>"$log" 2>&1; then
  fail "the new guest did not run a 32-bit program"
fi
date -u '+%F %T' >"$dir/ready"
step "guest ready in $dir"
echo "$dir"
