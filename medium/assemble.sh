#!/usr/bin/env bash
# Assembles the installation medium in OUT: the four programs, setup.inf,
# eula.txt, the shared files, the product archive zip.zip and the two
# desktop shortcuts, which the shell itself writes under Wine.
#   assemble.sh OUT ARCH WINE_STATE LAUNCHER INSTWIZ DVZIP VBRUN60 MAKESHORTCUT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
wine_env=$here/../tests/harness/wine-env.sh
[ $# -eq 8 ] || { echo "usage: assemble.sh OUT ARCH WINE_STATE LAUNCHER INSTWIZ DVZIP VBRUN60 MAKESHORTCUT" >&2; exit 2; }
out=$1 arch=$2 state=$3 launcher=$4 instwiz=$5 dvzip=$6 vbrun60=$7 makeshortcut=$8

rm -rf "$out"
mkdir -p "$out"
cp "$launcher" "$instwiz" "$dvzip" "$vbrun60" "$out/"
cp "$here/setup.inf" "$here/eula.txt" "$here/shared/"* "$out/"

# The product archive: files only (no folder entries), names relative to the
# product folder with forward slashes.
(cd "$here/product" && zip -q -r -D -X "$out/zip.zip" .)
# The sample game's maps, made here: enough entries that the progress window
# stays on the screen long enough to be seen.
maps=$(mktemp -d)
trap 'rm -rf "$maps"; "$wine_env" stop "$arch" "$state" >/dev/null 2>&1 || true' EXIT
mkdir -p "$maps/games/Ambrel2/maps"
for i in $(seq -w 1 4000); do
  printf 'Ambrel 2, map %s\r\n' "$i" >"$maps/games/Ambrel2/maps/map$i.brd"
done
(cd "$maps" && zip -q -r -D -X "$out/zip.zip" .)

# The two desktop shortcuts, written through the shell's own IShellLink in a
# private prefix of the medium's architecture.
windows_path() { echo "Z:${1//\//\\}"; }
"$wine_env" exec "$arch" "$state" "$makeshortcut" "$(windows_path "$out/Dravik.lnk")" \
  'C:\Dravik2\readme.txt' "Dravik Development System 2.1" </dev/null
"$wine_env" exec "$arch" "$state" "$makeshortcut" "$(windows_path "$out/Ambrel2.lnk")" \
  'C:\Dravik2\games\Ambrel2\story.txt' "Ambrel 2" </dev/null
for f in Dravik.lnk Ambrel2.lnk; do
  [ -s "$out/$f" ] || { echo "assemble: the shell wrote no $f" >&2; exit 1; }
done
