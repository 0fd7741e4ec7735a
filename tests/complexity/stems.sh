#!/usr/bin/env bash
# Complexity check of stems: each workload runs at n and at 8n entries; the
# test fails when the time grows by more than 16 (linear work grows by 8, a
# quadratic structure by 64), so a noisy machine cannot fail it. Each size
# takes the best of three runs.
#   stems.sh path/to/nrexx path/to/bench/workloads
set -u
nrexx=$1
workloads=$2
best() {
  local b="" t0 t1 t i
  for i in 1 2 3; do
    t0=$(date +%s%N)
    "$nrexx" "$@" >/dev/null || { echo "failed: $*" >&2; exit 1; }
    t1=$(date +%s%N)
    t=$((t1 - t0))
    if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
  done
  echo "$b"
}
status=0
for w in "stemsieve 50000 1" "stemscale 20000"; do
  set -- $w
  small=$(best "$workloads/$1.rexx" "$2" ${3:-})
  large=$(best "$workloads/$1.rexx" $(($2 * 8)) ${3:-})
  ratio=$(awk -v a="$large" -v b="$small" 'BEGIN {printf "%.1f", a / b}')
  echo "$1: n=$2 ${small}ns, 8n ${large}ns, ratio $ratio"
  if awk -v r="$ratio" 'BEGIN {exit !(r > 16)}'; then
    echo "$1: time grew by $ratio for 8 times the entries" >&2
    status=1
  fi
done
exit $status
