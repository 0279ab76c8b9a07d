#!/usr/bin/env bash
# Runs fuzz targets for as long as asked, from their committed seeds, with a
# working corpus in the build tree (the seed folders are never written).
#   fuzz/run.sh TARGET SECONDS    one target: setupinf, question, movefile, plugin_lines, dvzip, undo_plan,
#                                 undo_record, names, paths, file_steps, steps_record, steps_seal
#   fuzz/run.sh all SECONDS       every target in turn, SECONDS each
# Builds the fuzz tree first when needed. Crash inputs land in
# build/fuzz/fuzz/TARGET/ as crash-*; replay one with: BINARY crash-FILE.
# A target's dictionary, fuzz/TARGET/TARGET.dict, is used when there is one.
# The removal's targets: steps_list (the list's text), steps_remove (the
# removal in the file steps' simulation).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets=(setupinf question movefile plugin_lines dvzip undo_plan undo_record names paths file_steps steps_record steps_seal)

[ $# -eq 2 ] || { echo "usage: fuzz/run.sh TARGET|all SECONDS" >&2; exit 2; }
what=$1; seconds=$2
targets+=(steps_list steps_remove)
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "run.sh: SECONDS must be a whole number" >&2; exit 2; }
if [ "$what" = all ]; then
  run=("${targets[@]}")
else
  [[ " ${targets[*]} " == *" $what "* ]] || { echo "run.sh: unknown target $what (${targets[*]})" >&2; exit 2; }
  run=("$what")
fi

"$root/scripts/build.sh" fuzz >/dev/null
status=0
for t in "${run[@]}"; do
  out="$root/build/fuzz/fuzz/$t"
  mkdir -p "$out/corpus"
  dict=(); [ -f "$root/fuzz/$t/$t.dict" ] && dict=(-dict="$root/fuzz/$t/$t.dict")
  echo "== fuzz_$t for ${seconds}s"
  if ! "$out/fuzz_$t" -max_total_time="$seconds" -artifact_prefix="$out/" -print_final_stats=1 "${dict[@]}" \
        "$out/corpus" "$root/fuzz/$t/corpus" 2>"$out/run.log"; then
    status=1
  fi
  grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|SUMMARY|==[0-9]+== ERROR)' "$out/run.log" || true
done
exit $status
