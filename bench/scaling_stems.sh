#!/usr/bin/env bash
# Stem scaling check: runs the REXX stem workloads at 10^5, 10^6 and 10^7
# entries and prints the time and peak memory per element, and the growth of
# the cost per element against the smallest size (flat means linear work; a
# quadratic structure shows as a factor near 10 per step).
#
#   bench/scaling_stems.sh [-b path/to/nrexx] [size ...]
set -u
here="$(cd "$(dirname "$0")" && pwd)"
nrexx="$here/../build/tools/nrexx"
while getopts "b:" opt; do
  case $opt in
    b) nrexx=$OPTARG ;;
    *) echo "usage: $0 [-b nrexx] [size ...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(100000 1000000 10000000)
if [ ! -x "$nrexx" ]; then
  echo "nrexx not found at $nrexx (build first, or pass -b)" >&2
  exit 2
fi

now() { date +%s.%N; }
# Peak resident memory in KiB from /proc, sampled while the command runs
# (GNU time is not always installed).
run() {
  local t0 t1 peak=0 rss pid
  t0=$(now)
  "$@" >/dev/null &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    rss=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
    [ -n "$rss" ] && [ "$rss" -gt "$peak" ] && peak=$rss
    sleep 0.05
  done
  wait "$pid"
  t1=$(now)
  elapsed=$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.6f", b - a}')
  peakkb=$peak
}

printf '%-10s %10s %10s %12s %12s %8s\n' workload entries "time(s)" "ns/entry" "bytes/entry" growth
for w in "stemsieve 1" stemscale; do
  set -- $w
  first=""
  for n in "${sizes[@]}"; do
    run "$nrexx" "$here/workloads/$1.rexx" "$n" ${2:-}
    per=$(awk -v t="$elapsed" -v n="$n" 'BEGIN {printf "%.1f", t * 1e9 / n}')
    mem=$(awk -v k="$peakkb" -v n="$n" 'BEGIN {printf "%.0f", k * 1024 / n}')
    [ -z "$first" ] && first=$per
    growth=$(awk -v a="$per" -v b="$first" 'BEGIN {printf "%.2f", a / b}')
    printf '%-10s %10d %10.3f %12s %12s %8s\n' "$1" "$n" "$elapsed" "$per" "$mem" "$growth"
  done
done
