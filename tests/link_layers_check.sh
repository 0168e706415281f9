#!/bin/bash
# The layers as the linker sees them: no object file of a program layer needs a symbol that an
# object file of a layer above it defines (app > dialog > rain > glyphs > settings > run). A
# lower layer reaches the run through the interface it owns (run/run_state.h), which app/ fills.
# Usage: link_layers_check.sh NM OBJECT_LIST_FILE
set -euo pipefail
nm_tool=$1
list=$2
layers=(app dialog rain glyphs settings run)  # top first
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A objects
while IFS= read -r object; do
  [[ -z $object ]] && continue
  for layer in "${layers[@]}"; do
    if [[ $object =~ /$layer/[^/]+\.o(bj)?$ ]]; then objects[$layer]+="$object"$'\n'; fi
  done
done <"$list"

for layer in "${layers[@]}"; do
  if [[ -z ${objects[$layer]:-} ]]; then
    echo "no object file of $layer/ in $list: the check would look at nothing" >&2
    exit 1
  fi
  : >"$work/$layer.defined"
  : >"$work/$layer.needed"
  while IFS= read -r object; do
    [[ -z $object ]] && continue
    "$nm_tool" -g --defined-only "$object" | awk 'NF >= 3 { print $3 }' >>"$work/$layer.defined"
    "$nm_tool" -u "$object" | awk '{ print $NF }' | sed "s|$| $object|" >>"$work/$layer.needed"
  done <<<"${objects[$layer]}"
  sort -u -o "$work/$layer.defined" "$work/$layer.defined"
done

failed=0
below_seen=0
for ((upper = 0; upper < ${#layers[@]}; ++upper)); do
  for ((lower = upper + 1; lower < ${#layers[@]}; ++lower)); do
    up=${layers[upper]} low=${layers[lower]}
    # symbol object: what the lower layer needs that the upper one defines.
    while read -r symbol object; do
      echo "$object needs $(c++filt "$symbol" 2>/dev/null || echo "$symbol"), which $up/ defines" >&2
      failed=1
    done < <(awk 'NR == FNR { defined[$1] = 1; next } ($1 in defined)' "$work/$up.defined" "$work/$low.needed")
    # The other way round is the layering at work: count it, so a broken reading shows.
    n=$(awk 'NR == FNR { defined[$1] = 1; next } ($1 in defined)' "$work/$low.defined" "$work/$up.needed" | wc -l)
    below_seen=$((below_seen + n))
  done
done
if ((below_seen == 0)); then
  echo "no layer needs any symbol of a layer below it: the symbols were not read" >&2
  exit 1
fi
exit $failed
