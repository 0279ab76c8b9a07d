#!/usr/bin/env bash
# Builds the emulated machine that runs 32-bit Windows programs where this
# machine's kernel cannot: a Debian amd64 system with 32-bit Wine, made from
# Debian's packages through the mirror this machine's apt already uses, in a
# raw ext4 image (mkfs.ext4 -d: no loop mount), with its 32-bit Wine prefix
# made once inside it. Prints the folder that holds it:
#   guest.ext4  vmlinuz  initrd.img  ready (written last, after a boot check)
#
#   scripts/guest/build.sh [--print]   build when missing; --print only names the folder
#
# The folder is $DV_GUEST_CACHE (default /var/cache/dravik-guest) / a hash of
# what goes into the image (this script, the guest's init, the package list,
# the release), so a change to any of them builds a new one and an unchanged
# one is reused. Messages go to stderr; the build log to the folder's build.log.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/qemu.sh"

packages=(linux-image-amd64 initramfs-tools kmod mount procps util-linux iproute2
          wine wine64 wine32:i386 xvfb xauth fonts-wine fonts-liberation)

# The release and mirrors this machine's apt uses, read now, written nowhere.
apt_sources() {
  apt-get indextargets --format '$(SITE) $(RELEASE)' | sort -u
}
release=$(apt_sources | awk '$2 !~ /-/ {print $2; exit}')
[ -n "$release" ] || { echo "guest: no Debian release in this machine's apt configuration" >&2; exit 1; }

key=$( { cat "$here/build.sh" "$here/init.sh"; echo "$release ${packages[*]}"; } | sha256sum | cut -c1-16)
cache=${DV_GUEST_CACHE:-/var/cache/dravik-guest}
dir=$cache/$key

if [ "${1:-}" = --print ]; then echo "$dir"; exit 0; fi
if [ -f "$dir/ready" ]; then echo "$dir"; exit 0; fi

mkdir -p "$cache"
exec 8>"$cache/$key.lock"
flock 8
if [ -f "$dir/ready" ]; then echo "$dir"; exit 0; fi

rm -rf "$dir"; mkdir -p "$dir"
log=$dir/build.log
root=$dir/root
step_start=$SECONDS
step() { echo "guest: $1 ($((SECONDS - step_start)) s so far)" >&2; }
fail() {
  echo "guest: $1; see $log" >&2
  tail -n 15 "$log" >&2
  exit 1
}

step "downloading and unpacking Debian $release with 32-bit Wine (about 2 GB, several minutes)"
sources=()
while read -r site suite; do
  sources+=("deb $site $suite main")
done < <(apt_sources)
mmdebstrap --mode=root --variant=apt --architectures=amd64,i386 \
  --include="$(IFS=,; echo "${packages[*]}")" \
  "$release" "$root" "${sources[@]}" >"$log" 2>&1 || fail "making the guest's root failed"
install -m 755 "$here/init.sh" "$root/sbin/dv-init"
cp "$root"/boot/vmlinuz-* "$dir/vmlinuz"
cp "$root"/boot/initrd.img-* "$dir/initrd.img"
rm -rf "$root"/var/cache/apt/archives/*.deb "$root"/var/lib/apt/lists/*

step "making the image"
mkfs.ext4 -q -F -L dvguest -d "$root" "$dir/guest.ext4" 8G >>"$log" 2>&1 || fail "mkfs.ext4 failed"
rm -rf "$root"

step "making the 32-bit Wine prefix inside the guest (minutes)"
empty=$dir/empty; mkdir -p "$empty"
dv_qemu_boot "$dir" "$empty" bake persistent >>"$log" 2>&1 </dev/null || true
rm -rf "$empty"
grep -q 'dv-guest: prefix made' "$log" || fail "making the Wine prefix inside the guest failed"

step "checking that the guest boots and runs a 32-bit program"
if ! dv_qemu_check "$dir" >>"$log" 2>&1; then
  fail "the new guest did not run a 32-bit program"
fi
date -u '+%F %T' >"$dir/ready"
step "guest ready in $dir"
echo "$dir"
