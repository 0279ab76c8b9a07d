#!/usr/bin/env bash
# Installation benchmark: the same payload installed, under the same Wine, by
# our bundle (launcher.exe to "Setup Complete!!!", driven unattended) and by an
# NSIS installer (zlib, run silently with /S /D=...), for two payloads: many
# small files and a few large ones. Prints each time and the ratio ours/NSIS,
# then where our time goes: the archive library alone (no window), plain file
# copies of the same files, the same files written from memory (the floor of
# what creating them costs under Wine), and the progress window alone.
# Each installer also runs a second time over its own installation, every
# file replaced ("over itself"): ours keeps each old file aside (a rename of
# its folder, or of the file alone where the folder has subfolders or few
# files), writes the new one under its name and removes what it kept at the end;
# NSIS overwrites each file in place. Ours is also cancelled (Yes) once half
# of the small payload is unpacked: the undo of that half against the time
# it took to install. The last lines give the four figures the installation
# is held to.
#
#   benchmarks/install/run.sh [--small N] [--large N] [--only small|large] [--rounds N] [--no-pieces]
#
# Each payload is installed --rounds times (default 4) by each installer, in
# turns, each taking the first place in every other round, and written from
# memory as often; the medians are compared.
# Payloads, media and installers are kept in build/bench-install and made
# again only when missing (delete that folder to start over).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

small=20000; large=20; only=""; pieces=1; rounds=4
while [ $# -gt 0 ]; do
  case "$1" in
    --small) small=$2; shift 2 ;;
    --large) large=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --no-pieces) pieces=0; shift ;;
    *) echo "usage: run.sh [--small N] [--large N] [--only small|large] [--rounds N] [--no-pieces]" >&2; exit 2 ;;
  esac
done
kinds=(small large); [ -n "$only" ] && kinds=("$only")

for tool in makensis zip; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (apt-get install nsis zip)" >&2; exit 1; }
done
. "$root/scripts/windows-arch.sh"
arch=$(dv_main_arch)   # the 32-bit deliverables where this machine runs them
echo "== $arch build, $arch Wine"

"$root/scripts/build.sh" "$arch" >/dev/null
build=$root/build/$arch
bench_exe=$build/benchmarks/install/bench_install.exe
[ -f "$bench_exe" ] || { echo "run.sh: $bench_exe was not built" >&2; exit 1; }
work=$root/build/bench-install
state=$work/wine
wine_env=$root/tests/harness/wine-env.sh
mkdir -p "$work"
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }

# --- Payloads, media and NSIS installers (kept between runs) ----------------------
prepare() {  # prepare KIND COUNT
  local kind=$1 count=$2 payload=$work/payload-$1 medium=$work/medium-$1
  if [ "$(cat "$payload.count" 2>/dev/null)" != "$count" ]; then
    echo "== making the $kind payload ($count files)"
    "$here/make-payload.sh" "$kind" "$payload" "$count"
    echo "$count" >"$payload.count"
    rm -f "$work/zip-$kind.zip" "$work/nsis-$kind-$arch.exe"
  fi
  if [ ! -f "$work/zip-$kind.zip" ]; then
    echo "== packing zip.zip for the $kind payload"
    (cd "$payload" && zip -q -r -D -X "$work/zip-$kind.zip.tmp" .) && mv "$work/zip-$kind.zip.tmp" "$work/zip-$kind.zip"
  fi
  if [ ! -f "$work/nsis-$kind-$arch.exe" ]; then
    echo "== building the NSIS installer for the $kind payload"
    "$here/nsis-installer.sh" "$payload" "$work/nsis-$kind-$arch.exe" "$arch"
  fi
  # The medium always gets the deliverables just built.
  rm -rf "$medium"; mkdir -p "$medium"
  cp "$build/launcher/launcher.exe" "$build/wizard/instwiz.exe" "$build/outside/dvzip/dvzip.dll" \
     "$build/outside/vbrun60/VBRun60.exe" "$medium/"
  ln "$work/zip-$kind.zip" "$medium/zip.zip" 2>/dev/null || cp "$work/zip-$kind.zip" "$medium/zip.zip"
  printf 'Benchmark payload (%s)\r\nC:\\bench\\ours-%s\\\r\n' "$kind" "$kind" >"$medium/setup.inf"
  printf 'Benchmark licence.\r\n' >"$medium/eula.txt"
  printf 'shortcut' >"$medium/Dravik.lnk"; printf 'shortcut' >"$medium/Ambrel2.lnk"
}

counts=(); for k in "${kinds[@]}"; do [ "$k" = small ] && counts+=("$small") || counts+=("$large"); done
for i in "${!kinds[@]}"; do prepare "${kinds[$i]}" "${counts[$i]}"; done

# --- One Wine for every run -------------------------------------------------------
echo "== starting the private Wine environment"
"$wine_env" start "$arch" "$state"
trap '"$wine_env" stop "$arch" "$state" >/dev/null 2>&1 || true' EXIT
eval "$("$wine_env" env "$arch" "$state")"
drive_c=$WINEPREFIX/drive_c
mkdir -p "$drive_c/windows/desktop"
# The first programs after the server starts pay for its warming up; not ours.
wine "$bench_exe" >/dev/null 2>&1 </dev/null || true
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

fresh() { rm -rf "$drive_c/bench"; mkdir -p "$drive_c/bench"; sync; }
field() { sed -n "s/.* $1=\([0-9]*\).*/\1/p"; }
files_in() { { find "$1" -type f 2>/dev/null || true; } | wc -l; }
# The middle value; with an even count, the mean of the two middle ones.
median() {
  printf '%s\n' "$@" | sort -n |
    awk 'NF {v[++n]=$1} END {if (n % 2) print v[(n+1)/2]; else if (n) printf "%.0f\n", (v[n/2] + v[n/2+1]) / 2}'
}

# One round's runs of each installer: on a fresh destination, then over
# its own installation (and, for ours on the small payload, cancelled at half).
run_ours() {
  fresh
  for pass in fresh over; do
    out=$(cd "$work/medium-$kind" && wine "$bench_exe" ours "$(winpath "$work/medium-$kind")" </dev/null) || true
    echo "   round $round ours ($pass):  $out"
    # The installation's log is in the destination beside the payload.
    got=$(files_in "$drive_c/bench/ours-$kind")
    [ -f "$drive_c/bench/ours-$kind/install.log" ] && got=$((got - 1))
    [ "$got" = "$expected" ] || echo "   ours installed $got of $expected files"
    if [ $pass = fresh ]; then
      ours_ms+=("$(field ms <<<"$out")"); ours_install+=("$(field install_ms <<<"$out")")
    else
      re_ours_ms+=("$(field ms <<<"$out")"); re_ours_install+=("$(field install_ms <<<"$out")")
    fi
  done

  # Cancelled (Yes) once half of the small payload is unpacked: the half's
  # installation against its undo.
  if [ "$kind" = small ]; then
    fresh
    out=$(cd "$work/medium-$kind" && wine "$bench_exe" undo "$(winpath "$work/medium-$kind")" </dev/null) || true
    echo "   round $round ours (cancelled at half):  $out"
    left=$(files_in "$drive_c/bench/ours-$kind")
    [ "$left" = 0 ] || echo "   the undo left $left files"
    half_ms+=("$(field half_install_ms <<<"$out")"); undo_ms+=("$(field undo_ms <<<"$out")")
  fi
}

run_nsis() {
  fresh
  for pass in fresh over; do
    out=$(wine "$bench_exe" nsis "$(winpath "$work/nsis-$kind-$arch.exe")" "C:\\bench\\nsis-$kind" </dev/null) || true
    echo "   round $round NSIS ($pass):  $out"
    got=$(files_in "$drive_c/bench/nsis-$kind")
    [ "$got" = "$expected" ] || echo "   NSIS installed $got of $expected files"
    if [ $pass = fresh ]; then nsis_ms+=("$(field ms <<<"$out")"); else re_nsis_ms+=("$(field ms <<<"$out")"); fi
  done
}

declare -A result
for i in "${!kinds[@]}"; do
  kind=${kinds[$i]}
  payload=$work/payload-$kind
  expected=$(files_in "$payload")
  echo "== $kind payload: $expected files, $(du -sh "$payload" | cut -f1)"

  ours_ms=(); ours_install=(); nsis_ms=(); floor_ms=(); half_ms=(); undo_ms=()
  re_ours_ms=(); re_ours_install=(); re_nsis_ms=()
  for round in $(seq 1 "$rounds"); do
    # The installers take the first place in turn: in one comparison here the
    # same program ran about a tenth slower first in its round than second
    # (another showed no such difference), and a fixed order would favour
    # whichever comes second. An even --rounds balances it.
    if [ $((round % 2)) = 1 ]; then order="ours nsis"; else order="nsis ours"; fi
    for installer in $order; do
      if [ "$installer" = ours ]; then run_ours; else run_nsis; fi
    done

    # The floor in every round too: the installation is measured against it.
    fresh
    out=$(wine "$bench_exe" floor "$(winpath "$payload")" "C:\\bench\\floor-$kind" </dev/null) || true
    echo "   round $round floor: $out"
    floor_ms+=("$(field ms <<<"$out")")
  done
  result[$kind.ours]=$(median "${ours_ms[@]}")
  result[$kind.ours_install]=$(median "${ours_install[@]}")
  result[$kind.nsis]=$(median "${nsis_ms[@]}")
  result[$kind.floor]=$(median "${floor_ms[@]}")
  result[$kind.re_ours]=$(median "${re_ours_ms[@]}")
  result[$kind.re_ours_install]=$(median "${re_ours_install[@]}")
  result[$kind.re_nsis]=$(median "${re_nsis_ms[@]}")
  if [ ${#undo_ms[@]} -gt 0 ]; then
    result[$kind.half]=$(median "${half_ms[@]}")
    result[$kind.undo]=$(median "${undo_ms[@]}")
  fi

  if [ $pieces = 1 ]; then
    fresh
    out=$(wine "$bench_exe" library "$(winpath "$build/outside/dvzip/dvzip.dll")" \
            "$(winpath "$work/zip-$kind.zip")" "C:\\bench\\library-$kind" </dev/null) || true
    echo "   archive library alone:  $out"
    result[$kind.library]=$(field ms <<<"$out")
    fresh
    out=$(wine "$bench_exe" copy "$(winpath "$payload")" "C:\\bench\\copy-$kind" </dev/null) || true
    echo "   plain file copies:      $out"
    result[$kind.copy]=$(field ms <<<"$out")
    out=$(wine "$bench_exe" window "$(winpath "$build/outside/dvzip/dvzip.dll")" \
            "$(winpath "$work/zip-$kind.zip")" </dev/null) || true
    echo "   progress window alone:  $out"
    result[$kind.window]=$(field ms <<<"$out")
    result[$kind.pump]=$(field same_text_ms <<<"$out")
  fi
  fresh
done

echo
echo "Medians of $rounds rounds:"
printf '%-7s %10s %10s %9s %11s %12s   %s\n' payload "ours s" "NSIS s" "ours/NSIS" "install/NSIS" "install/floor" \
  "(install: from Install! to the last message; floor: the same files written from memory)"
for kind in "${kinds[@]}"; do
  o=${result[$kind.ours]:-}; n=${result[$kind.nsis]:-}
  if [ -z "$o" ] || [ -z "$n" ]; then printf '%-7s  (a run failed)\n' "$kind"; continue; fi
  i=${result[$kind.ours_install]:-0}
  extra="install $(awk "BEGIN{printf \"%.1f\", $i/1000}") s"
  f=${result[$kind.floor]:-0}
  ratio_floor="-"
  [ "$f" -gt 0 ] 2>/dev/null && ratio_floor=$(awk "BEGIN{printf \"%.2f\", $i/$f}")
  if [ $pieces = 1 ]; then
    extra+="; library $(awk "BEGIN{printf \"%.1f\", ${result[$kind.library]:-0}/1000}") s"
    extra+=", floor $(awk "BEGIN{printf \"%.1f\", $f/1000}") s"
    extra+=", plain copies $(awk "BEGIN{printf \"%.1f\", ${result[$kind.copy]:-0}/1000}") s"
    extra+=", window $(awk "BEGIN{printf \"%.1f\", ${result[$kind.window]:-0}/1000}") s"
    extra+=" (without label repaints $(awk "BEGIN{printf \"%.1f\", ${result[$kind.pump]:-0}/1000}") s)"
  fi
  printf '%-7s %10.1f %10.1f %9.2f %11.2f %12s   %s\n' "$kind" "$(awk "BEGIN{print $o/1000}")" \
    "$(awk "BEGIN{print $n/1000}")" "$(awk "BEGIN{print $o/$n}")" "$(awk "BEGIN{print $i/$n}")" "$ratio_floor" "$extra"
  # The same payload installed again over itself, beside the fresh figures.
  o=${result[$kind.re_ours]:-}; n=${result[$kind.re_nsis]:-}; i=${result[$kind.re_ours_install]:-0}
  if [ -z "$o" ] || [ -z "$n" ]; then printf '%-7s  (a run over itself failed)\n' "  over"; continue; fi
  printf '%-7s %10.1f %10.1f %9.2f %11.2f %12s   %s\n' "  over" "$(awk "BEGIN{print $o/1000}")" \
    "$(awk "BEGIN{print $n/1000}")" "$(awk "BEGIN{print $o/$n}")" "$(awk "BEGIN{print $i/$n}")" "-" \
    "the $kind payload over itself, every file replaced; install $(awk "BEGIN{printf \"%.1f\", $i/1000}") s"
done

# The four figures the installation is held to, from this run.
ratio() { [ -n "${1:-}" ] && [ -n "${2:-}" ] && [ "$2" -gt 0 ] 2>/dev/null && awk "BEGIN{printf \"%.2f\", $1/$2}" || echo "-"; }
echo
echo "Held to:"
printf '  %-58s %5s  (aim <= %s)\n' \
  "small payload, whole flow, ours/NSIS" "$(ratio "${result[small.ours]:-}" "${result[small.nsis]:-}")" 0.9 \
  "large payload, whole flow, ours/NSIS" "$(ratio "${result[large.ours]:-}" "${result[large.nsis]:-}")" 0.7 \
  "small payload over itself, ours/NSIS overwriting in place" "$(ratio "${result[small.re_ours]:-}" "${result[small.re_nsis]:-}")" 1.0 \
  "undoing half of the small payload / installing that half" "$(ratio "${result[small.undo]:-}" "${result[small.half]:-}")" 1.0
if [ -n "${result[small.undo]:-}" ]; then
  echo "  (half installed in $(awk "BEGIN{printf \"%.1f\", ${result[small.half]}/1000}") s, undone in $(awk "BEGIN{printf \"%.1f\", ${result[small.undo]}/1000}") s)"
fi
