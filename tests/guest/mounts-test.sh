#!/usr/bin/env bash
# What a killed guest build leaves: mounts inside its half-made root. The next
# build takes down those mounts, and only those, before it removes the folder,
# and removes nothing while one stays.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/guest/mounts.sh"

if [ "$(id -u)" != 0 ]; then echo "needs root to mount; skipped"; exit 77; fi
work=$(mktemp -d /tmp/dv-mounts-test.XXXXXX)
cleanup() {
  local p
  for p in $(dv_mounts_below "$work"); do umount -l "$p" 2>/dev/null; done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }

# A build's folder as a killed mmdebstrap leaves it: two mounts inside its
# root, one nested in the other, and a name with a blank (escaped in
# mountinfo). Beside it, a folder whose name only starts like it, with a
# mount of its own that must stay.
build=$work/KEY
mkdir -p "$build/root/dev/shm" "$build/root/my proc" "$work/KEY2/root"
mount -t tmpfs tmpfs "$build/root/dev" && mkdir -p "$build/root/dev/shm" &&
  mount -t tmpfs tmpfs "$build/root/dev/shm" && mount -t tmpfs tmpfs "$build/root/my proc" &&
  mount -t tmpfs tmpfs "$work/KEY2/root" || { echo "mounting a tmpfs failed"; exit 1; }
echo kept >"$work/KEY2/root/file"
echo inside >"$build/root/my proc/file"

listed=$(dv_mounts_below "$build")
expected=$(printf '%s\n' "$build/root/dev" "$build/root/dev/shm" "$build/root/my proc")
[ "$(sort <<<"$listed")" = "$expected" ] || fail "mounts below $build: got [$listed], want [$expected]"
# A mount inside another comes first, or taking down the outer one fails.
[ "$(grep -n '/dev' <<<"$listed" | head -1 | cut -d: -f2-)" = "$build/root/dev/shm" ] ||
  fail "the outer mount comes before the one inside it: [$listed]"

# An umount that refuses (a busy mount): nothing is removed, the data inside
# the mount is untouched, and the call fails.
umount() { return 1; }
if dv_remove_tree "$build" 2>/dev/null; then fail "removing with a mount left inside succeeded"; fi
[ -f "$build/root/my proc/file" ] || fail "a file inside a mount that stayed was removed"
unset -f umount

# A working umount: the folder goes, the neighbour and its mount stay.
dv_remove_tree "$build" 2>/dev/null || fail "removing the folder after taking down its mounts failed"
[ ! -e "$build" ] || fail "the folder is still there"
[ -z "$(dv_mounts_below "$build")" ] || fail "a mount below the folder is still there"
[ -f "$work/KEY2/root/file" ] || fail "the neighbour's mount lost its file"
[ "$(dv_mounts_below "$work/KEY2")" = "$work/KEY2/root" ] || fail "the neighbour's mount was taken down"

# A folder that is not there is nothing to do.
dv_remove_tree "$work/none" || fail "removing a folder that is not there failed"

[ $failures -eq 0 ] && echo "all cases passed"
exit $((failures > 0))
