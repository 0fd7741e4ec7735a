#!/usr/bin/env bash
# Growth check of internal calls: the fib27 workload (635,621 calls of a
# PROCEDURE routine per fib(27)) at n and 10*n repetitions, with the cost per
# call; a cost that grows with n shows at a glance.
#
#   bench/scale_calls.sh [-b path/to/nrexx] [n]
set -u
here="$(cd "$(dirname "$0")" && pwd)"
nrexx="$here/../build/tools/nrexx"
while getopts "b:" opt; do
  case $opt in
    b) nrexx=$OPTARG ;;
    *) echo "usage: $0 [-b nrexx] [n]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
n=${1:-5}
if [ ! -x "$nrexx" ]; then
  echo "nrexx not found at $nrexx (build first, or pass -b)" >&2
  exit 2
fi
printf '%-8s %12s %10s %12s\n' times calls "time(s)" "ns/call"
for times in "$n" $((n * 10)); do
  t0=$(date +%s.%N)
  "$nrexx" "$here/workloads/fib27.rexx" "$times" >/dev/null || exit 1
  t1=$(date +%s.%N)
  awk -v t="$times" -v a="$t0" -v b="$t1" \
    'BEGIN {c = t * 635621; printf "%-8d %12d %10.3f %12.1f\n", t, c, b - a, (b - a) * 1e9 / c}'
done
