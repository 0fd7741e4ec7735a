#!/usr/bin/env bash
# Complexity guard: runs each workload of bench/guard at n and at 8n and
# fails when the time grows by more than 16 times, which only a cost per
# element that grows with n (a quadratic regression) can cause. No absolute
# timing is checked, so a slow or busy machine does not fail it.
#
#   bench/complexity_guard.sh [path/to/nrexx] [workload ...]
#
# Times are CPU seconds (user + system) of the whole process, the best of 3
# runs at each size, the runs at n and 8n taken in turn; a ratio over 16 is
# measured twice more and fails only if it stays over 16 each time. n starts at each
# workload's base size and is raised until a run at 8n takes at least
# GUARD_MIN_SECONDS (default 0.5), so that start-up and timer resolution do
# not decide the ratio on a fast build.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
nrexx=${1:-$here/../build/tools/nrexx}
[ $# -gt 0 ] && shift
case $nrexx in /*) ;; *) nrexx=$PWD/$nrexx ;; esac
if [ ! -x "$nrexx" ]; then
  echo "complexity_guard: nrexx not found at $nrexx" >&2
  exit 2
fi

min_seconds=${GUARD_MIN_SECONDS:-0.5}
limit=16          # largest accepted t(8n) / t(n)
run_limit=120     # seconds; a run taking longer is taken as a failure

# workload and base n
workloads=("stemwalk 20000" "append 20000" "appendexpr 20000" "queue 20000" "parsegrow 20000" "arith 50000"
  "calls 20000")
if [ $# -gt 0 ]; then
  asked=("$@")
  chosen=()
  for w in "${asked[@]}"; do
    for row in "${workloads[@]}"; do
      set -- $row
      [ "$1" = "$w" ] && chosen+=("$row")
    done
  done
  workloads=("${chosen[@]}")
  # Others in bench/guard by name, from a base n of 20000.
  for w in "${asked[@]}"; do
    known=0
    for row in "${workloads[@]}"; do set -- $row; [ "$1" = "$w" ] && known=1; done
    [ $known = 0 ] && [ -f "$here/guard/$w.rexx" ] && workloads+=("$w 20000")
  done
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 2

have_timeout=0
command -v timeout >/dev/null 2>&1 && have_timeout=1

# CPU seconds of one run of workload $1 at size $2 into $secs; false when the
# run fails or takes too long.
run_once() {
  local file="$here/guard/$1.rexx" n=$2 out
  TIMEFORMAT='%U %S'
  if [ $have_timeout = 1 ]; then
    out=$( { time timeout $run_limit "$nrexx" "$file" "$n" >/dev/null 2>"$scratch/err"; } 2>&1 ) || return 1
  else
    out=$( { time "$nrexx" "$file" "$n" >/dev/null 2>"$scratch/err"; } 2>&1 ) || return 1
  fi
  secs=$(echo "$out" | tail -1 | awk '{printf "%.3f", $1 + $2}')
}

status=0
printf '%-10s %9s %9s %9s %7s\n' workload n "t(n)" "t(8n)" ratio
for row in "${workloads[@]}"; do
  set -- $row
  name=$1
  n=$2
  # Raise n until a run at 8n is long enough to measure.
  failed=0
  while :; do
    if ! run_once "$name" $((8 * n)); then failed=1; break; fi
    enough=$(awk -v t="$secs" -v m="$min_seconds" 'BEGIN {print (t >= m) ? 1 : 0}')
    [ "$enough" = 1 ] && break
    factor=$(awk -v t="$secs" -v m="$min_seconds" 'BEGIN {
      f = (t > 0) ? int(1.5 * m / t) + 1 : 16; if (f < 2) f = 2; if (f > 16) f = 16; print f }')
    n=$((n * factor))
    if [ $n -gt 100000000 ]; then break; fi
  done
  # The best of 3 runs at each size; a ratio over the limit is measured
  # twice more before it counts, as a busy machine can slow a few runs but
  # does not repeat that at each try, while a quadratic cost does.
  ratio=0
  verdict=FAIL
  for attempt in 1 2 3; do
    [ $failed = 1 ] && break
    small=""
    large=""
    for i in 1 2 3; do
      if ! run_once "$name" "$n"; then failed=1; break; fi
      small="$small $secs"
      if ! run_once "$name" $((8 * n)); then failed=1; break; fi
      large="$large $secs"
    done
    [ $failed = 1 ] && break
    best_small=$(printf '%s\n' $small | sort -g | head -1)
    best_large=$(printf '%s\n' $large | sort -g | head -1)
    ratio=$(awk -v a="$best_large" -v b="$best_small" 'BEGIN {if (b < 0.001) b = 0.001; printf "%.2f", a / b}')
    verdict=$(awk -v r="$ratio" -v l="$limit" 'BEGIN {print (r > l) ? "FAIL" : "ok"}')
    [ "$verdict" = ok ] && break
    printf '%-10s %9s %9s %9s %7s  over %s, measuring again\n' "$name" "$n" "$best_small" "$best_large" "$ratio" "$limit"
  done
  if [ $failed = 1 ]; then
    printf '%-10s %9s  FAILED: the run did not complete\n' "$name" "$n"
    sed 's/^/    /' "$scratch/err" | head -5
    status=1
    continue
  fi
  printf '%-10s %9s %9s %9s %7s  %s\n' "$name" "$n" "$best_small" "$best_large" "$ratio" "$verdict"
  [ "$verdict" = ok ] || status=1
done
if [ $status != 0 ]; then
  echo "complexity_guard: a workload grew faster than linearly (t(8n)/t(n) > $limit) or failed" >&2
fi
exit $status
