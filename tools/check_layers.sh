#!/usr/bin/env bash
# Checks that every folder under src/ includes only the folders that
# layers.txt allows it; prints each include that breaks the plan and fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rules="$root/layers.txt"
declare -A allowed
while IFS=: read -r folder deps; do
  [[ -z "$folder" || "$folder" == \#* ]] && continue
  allowed[$folder]=" $folder $deps "
done < "$rules"
bad=0
for dir in "$root"/src/*/; do
  folder=$(basename "$dir")
  if [[ -z "${allowed[$folder]+x}" ]]; then
    echo "layers: src/$folder has no line in layers.txt"
    bad=1
    continue
  fi
  while IFS= read -r hit; do
    file=${hit%%:*}
    target=$(sed -E 's/.*#include "([a-z0-9_]+)\/.*/\1/' <<<"$hit")
    if [[ "${allowed[$folder]}" != *" $target "* ]]; then
      echo "layers: ${file#$root/} includes $target/ (not allowed for $folder)"
      bad=1
    fi
  done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z0-9_]+/' "$dir" || true)
done
[[ $bad == 0 ]] && echo "layers: every include follows layers.txt"
exit $bad
