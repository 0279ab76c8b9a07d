# Mounts below a folder, for the guest's build: a killed mmdebstrap leaves
# proc, sys, dev/pts and dev/shm mounted inside the root it was making, and
# "rm -rf" on that root would walk into them. Sourced by build.sh.
#
#   dv_mounts_below DIR      prints the mount points at or below DIR, deepest first
#   dv_unmount_below DIR     takes them down; fails if any stays
#   dv_remove_tree DIR       removes DIR once nothing is mounted in it, never
#                            crossing into another file system

dv_mounts_below() {
  local dir
  dir=$(realpath -m "$1")
  # Field 5 of mountinfo is the mount point, with blanks and the like as
  # octal escapes (\040); printf %b decodes them.
  awk '{print $5}' /proc/self/mountinfo | while IFS= read -r point; do
    point=$(printf '%b' "$point")
    case "$point" in
      "$dir"|"$dir"/*) printf '%s\n' "$point" ;;
    esac
  done | awk '{print length, $0}' | sort -rn | cut -d' ' -f2-
}

dv_unmount_below() {
  local point left
  while IFS= read -r point; do
    [ -n "$point" ] || continue
    echo "guest: taking down the mount $point left by an earlier build" >&2
    umount "$point" 2>/dev/null || umount -l "$point" 2>/dev/null || true
  done < <(dv_mounts_below "$1")
  left=$(dv_mounts_below "$1")
  if [ -n "$left" ]; then
    echo "guest: these stay mounted inside $1 and were not removed:" >&2
    sed 's/^/  /' <<<"$left" >&2
    return 1
  fi
}

dv_remove_tree() {
  [ -e "$1" ] || return 0
  dv_unmount_below "$1" || return 1
  rm -rf --one-file-system "$1"
}
