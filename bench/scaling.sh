#!/usr/bin/env bash
# Scaling runner: times REXX workloads at growing sizes and prints the cost
# per element at each, so that a cost that grows with n shows at a glance
# (the "growth" column: cost per element against the first size's; 1.0 is
# linear, about 10 at ten times the size is quadratic).
#
#   bench/scaling.sh [-b path/to/nrexx] [-r runs] [-f factor] [workload[:n1,n2,...]] ...
#
# A workload is a name in bench/workloads or bench/guard (guard/NAME where
# both have one), or a path to a .rexx file; it takes its size n as its
# first argument. Without sizes it
# runs at its default n and at factor (default 10) times n. Times are CPU
# seconds (user + system), the median of the runs (default 3), less the
# time of a run at n = 0 (start-up and set-up). Without workloads it runs
# the default list below, then bench/scaling_stems.sh, bench/scale_calls.sh
# and bench/scaling_bigdec.sh where they exist.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
runs=3
factor=10
nrexx="$here/../build/tools/nrexx"
while getopts "b:r:f:" opt; do
  case $opt in
    b) nrexx=$OPTARG ;;
    r) runs=$OPTARG ;;
    f) factor=$OPTARG ;;
    *) echo "usage: $0 [-b nrexx] [-r runs] [-f factor] [workload[:n1,n2,...]] ..." >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
case $nrexx in /*) ;; *) nrexx=$PWD/$nrexx ;; esac
if [ ! -x "$nrexx" ]; then
  echo "nrexx not found at $nrexx (build first, or pass -b)" >&2
  exit 2
fi

# Default n of each known workload.
default_n() {
  case $1 in
    strbuild4m) echo 400000 ;;
    parse28m) echo 280000 ;;
    lineio8m) echo 800000 ;;
    stemwalk) echo 100000 ;;
    append) echo 1000000 ;;
    appendexpr) echo 10000 ;;
    queue) echo 100000 ;;
    parsegrow) echo 100000 ;;
    arith) echo 1000000 ;;
    calls) echo 100000 ;;
    *) echo 100000 ;;
  esac
}

requests=("$@")
run_extra=0
if [ ${#requests[@]} -eq 0 ]; then
  requests=(strbuild4m parse28m lineio8m stemwalk:100000,1000000 append appendexpr queue parsegrow arith guard/calls)
  run_extra=1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Median CPU seconds of $runs runs of file $1 at size $2 into $secs.
measure() {
  local file=$1 n=$2 times=() i out
  TIMEFORMAT='%U %S'
  for ((i = 0; i < runs; i++)); do
    rm -f "$scratch"/*.tmp
    out=$( { time (cd "$scratch" && "$nrexx" "$file" "$n" >/dev/null 2>"$scratch/err"); } 2>&1 ) || return 1
    times+=("$(echo "$out" | tail -1 | awk '{printf "%.3f", $1 + $2}')")
  done
  secs=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
}

status=0
printf '%-12s %10s %9s %12s %7s\n' workload n "cpu(s)" "ns/element" growth
for req in "${requests[@]}"; do
  name=${req%%:*}
  sizes=""
  [ "$name" != "$req" ] && sizes=${req#*:}
  # A file as given, else bench/NAME.rexx (guard/calls), bench/workloads,
  # bench/guard.
  file=$name
  for f in "$name" "$here/$name.rexx" "$here/workloads/$name.rexx" "$here/guard/$name.rexx"; do
    if [ -f "$f" ]; then file=$f; break; fi
  done
  name=$(basename "$name" .rexx)
  if [ ! -f "$file" ]; then
    echo "$name: no workload $file" >&2
    status=2
    continue
  fi
  if [ -z "$sizes" ]; then
    n=$(default_n "$name")
    sizes="$n,$((n * factor))"
  fi
  if ! measure "$file" 0; then
    echo "$name: failed at n = 0: $(head -3 "$scratch/err")" >&2
    status=1
    continue
  fi
  base=$secs
  first=""
  for n in ${sizes//,/ }; do
    if ! measure "$file" "$n"; then
      printf '%-12s %10s  failed: %s\n' "$name" "$n" "$(head -1 "$scratch/err")"
      status=1
      break
    fi
    per=$(awk -v t="$secs" -v b="$base" -v n="$n" 'BEGIN {d = t - b; if (d < 0) d = 0; printf "%.1f", d * 1e9 / n}')
    # Growth against the first size whose run could be measured.
    [ -z "$first" ] && awk -v p="$per" 'BEGIN {exit !(p > 0)}' && first=$per
    growth=$(awk -v p="$per" -v f="${first:-0}" 'BEGIN {if (f > 0) printf "%.2f", p / f; else print "-"}')
    printf '%-12s %10s %9.3f %12s %7s\n' "$name" "$n" "$secs" "$per" "$growth"
  done
done

if [ $run_extra = 1 ]; then
  for extra in scaling_stems.sh scale_calls.sh scaling_bigdec.sh; do
    if [ -x "$here/$extra" ]; then
      echo
      echo "== $extra"
      "$here/$extra" -b "$nrexx" || status=1
    fi
  done
fi
exit $status
