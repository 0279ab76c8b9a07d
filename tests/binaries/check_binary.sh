#!/usr/bin/env bash
# Checks a built Windows program or DLL from its file alone, without running
# it: header, subsystem, exports, imports, version information and icon.
#   check_binary.sh OBJDUMP WINDRES FILE CHECK...
# Checks:
#   machine=i386|x86-64          PE32 for i386, PE32+ for x86-64
#   subsystem=gui|dll            a windowed program, or a DLL
#   exports=NAME,NAME,...        exactly these plain names, at ordinals 1, 2, ...
#   version=Key:Value            a string of the version information (repeatable)
#   fileversion=a.b.c.d          the numeric file and product version
#   no-version                   carries no version information
#   icon=WxHxCOLOURS             its first icon group holds such an image
# Every file is also checked to import nothing but Windows system DLLs (no
# MinGW runtime DLL has to travel with it).
set -uo pipefail
objdump=$1; windres=$2; file=$3; shift 3
name=$(basename "$file")
fail=0
problem() { echo "$name: $*"; fail=1; }

[ -f "$file" ] || { echo "$name: $file does not exist"; exit 1; }
dump=$(mktemp); resources=$(mktemp); trap 'rm -f "$dump" "$resources"' EXIT
"$objdump" -p "$file" >"$dump" 2>&1 || { echo "$name: $objdump cannot read it"; cat "$dump"; exit 1; }
"$windres" -i "$file" -O rc >"$resources" 2>/dev/null || : >"$resources"

field() { sed -n "s/^$1[[:space:]]*\\([0-9a-fA-F]*\\).*/\\1/p" "$dump" | head -1; }

check_machine() {
  local format magic
  case "$1" in
    i386)   format=pei-i386;   magic=010b ;;
    x86-64) format=pei-x86-64; magic=020b ;;
    *) problem "unknown machine $1"; return ;;
  esac
  grep -q "file format $format\$" "$dump" || problem "is not $format: $(grep -m1 'file format' "$dump")"
  [ "$(field Magic)" = "$magic" ] || problem "optional header magic is $(field Magic), not $magic"
}

check_subsystem() {
  local subsystem characteristics
  subsystem=$(field Subsystem)
  characteristics=$(sed -n 's/^Characteristics 0x\([0-9a-fA-F]*\).*/\1/p' "$dump" | head -1)
  local is_dll=$(( (16#${characteristics:-0} & 0x2000) != 0 ))
  case "$1" in
    gui) [ "$subsystem" = 00000002 ] || problem "subsystem $subsystem, not 2 (Windows GUI)"
         [ $is_dll = 0 ] || problem "is a DLL, not a program" ;;
    dll) [ $is_dll = 1 ] || problem "is not a DLL" ;;
    *) problem "unknown subsystem $1" ;;
  esac
}

check_exports() {
  local base expected actual i=0 n
  base=$(sed -n 's/^Ordinal Base[[:space:]]*\([0-9]*\).*/\1/p' "$dump")
  [ -n "$base" ] || { problem "has no export table"; return; }
  expected=$(tr ',' '\n' <<<"$1" | while read -r n; do i=$((i + 1)); echo "$i $n"; done)
  # "[Ordinal/Name Pointer] Table" lists "[index] name"; the ordinal is base + index.
  actual=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' "$dump" \
    | sed -n 's/^[[:space:]]*\[[[:space:]]*\([0-9]*\)\][[:space:]]*\(.*\)$/\1 \2/p' \
    | while read -r index n; do echo "$((index + base)) $n"; done | sort -n)
  if [ "$actual" != "$expected" ]; then
    problem "exports differ (ordinal name):"; diff <(echo "$expected") <(echo "$actual")
  fi
  local count
  count=$(sed -n 's/^[[:space:]]*Export Address Table[[:space:]]*\([0-9a-fA-F]*\)$/\1/p' "$dump" | head -1)
  [ "$((16#${count:-0}))" -eq "$(wc -l <<<"$expected")" ] \
    || problem "export address table holds $((16#${count:-0})) entries"
}

check_imports() {
  local system='^(kernel32|user32|gdi32|advapi32|oleaut32|ole32|comctl32|comdlg32|shell32|shlwapi|psapi|uuid|version|msvcrt|ntdll|ucrtbase|api-ms-win-.*)\.dll$'
  local import lower
  while read -r import; do
    lower=$(tr 'A-Z' 'a-z' <<<"$import")
    [[ $lower =~ $system ]] || problem "imports a DLL that does not come with Windows: $import"
  done < <(sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*\(.*\)$/\1/p' "$dump")
}

check_version_string() {
  local key=${1%%:*} value=${1#*:}
  grep -qF "VALUE \"$key\", \"$value\"" "$resources" \
    || problem "version information lacks $key \"$value\" (has: $(grep -o "VALUE \"$key\", \"[^\"]*\"" "$resources"))"
}

check_file_version() {
  local want=${1//./,} line
  for line in FILEVERSION PRODUCTVERSION; do
    grep -E "^[[:space:]]*$line " "$resources" | tr -d ' \t' | grep -qx "$line$want" \
      || problem "$line is not $1: $(grep -E "^[[:space:]]*$line " "$resources" | head -1)"
  done
}

check_icon() {
  local w h c
  IFS=x read -r w h c <<<"$1"
  # windres writes each group element as "\<width>\<height>\<colours>\000" in octal.
  local entry
  entry=$(printf '"\\%03o\\%03o\\%03o\\000"' "$w" "$h" "$c")
  grep -q 'RT_GROUP_ICON' "$resources" || { problem "has no icon"; return; }
  grep -qF "$entry" "$resources" || problem "its icon has no ${w}x${h} image of $c colours"
}

check_imports
for check in "$@"; do
  case "$check" in
    machine=*)     check_machine "${check#*=}" ;;
    subsystem=*)   check_subsystem "${check#*=}" ;;
    exports=*)     check_exports "${check#*=}" ;;
    version=*)     check_version_string "${check#*=}" ;;
    fileversion=*) check_file_version "${check#*=}" ;;
    no-version)    grep -q VERSIONINFO "$resources" && problem "carries version information" ;;
    icon=*)        check_icon "${check#*=}" ;;
    *) problem "unknown check $check" ;;
  esac
done
[ $fail -eq 0 ] && echo "$name: as required ($*)"
exit $fail
