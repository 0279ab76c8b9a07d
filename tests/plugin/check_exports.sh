#!/usr/bin/env bash
# dvplugin.dll must export exactly the six entry points, undecorated, at
# ordinals 1..6, and import nothing but Windows system DLLs.
#   check_exports.sh OBJDUMP DLL
set -euo pipefail
objdump=$1; dll=$2
dump=$(mktemp); trap 'rm -f "$dump"' EXIT
"$objdump" -p "$dll" >"$dump"
fail=0

base=$(sed -n 's/^Ordinal Base[[:space:]]*\([0-9]*\).*/\1/p' "$dump")
[ -n "$base" ] || { echo "no export table in $dll"; exit 1; }

# "[Ordinal/Name Pointer] Table" lists "[index] name"; the ordinal is base + index.
actual=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' "$dump" \
  | sed -n 's/^[[:space:]]*\[[[:space:]]*\([0-9]*\)\][[:space:]]*\(.*\)$/\1 \2/p' \
  | while read -r index name; do echo "$((index + base)) $name"; done | sort -n)
expected=$(printf '%s\n' "1 DVPlugInit" "2 FunctionPtr" "3 DVPlugBegin" "4 DVPlugQuery" "5 DVPlugExecute" "6 DVPlugEnd")
if [ "$actual" != "$expected" ]; then
  echo "exports differ:"; diff <(echo "$expected") <(echo "$actual") || true; fail=1
fi
if grep -A20 '^\[Ordinal/Name Pointer\] Table' "$dump" | grep -q '@'; then
  echo "a decorated (@) name is exported"; fail=1
fi
count=$(sed -n 's/^[[:space:]]*Export Address Table[[:space:]]*\([0-9a-fA-F]*\)$/\1/p' "$dump" | head -1)
if [ "$((16#${count:-0}))" -ne 6 ]; then echo "export address table holds $((16#${count:-0})) entries, not 6"; fail=1; fi

system='^(kernel32|user32|gdi32|advapi32|oleaut32|ole32|msvcrt|ntdll|shell32|version|ucrtbase|api-ms-win-.*)\.dll$'
while read -r import; do
  lower=$(tr 'A-Z' 'a-z' <<<"$import")
  if ! [[ $lower =~ $system ]]; then echo "imports a non-system DLL: $import"; fail=1; fi
done < <(sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*\(.*\)$/\1/p' "$dump")
sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*\(.*\)$/\1/p' "$dump" | grep -qi oleaut32 \
  || { echo "does not import oleaut32.dll for automation strings"; fail=1; }

[ $fail -eq 0 ] && echo "exports and imports of $dll are as required"
exit $fail
