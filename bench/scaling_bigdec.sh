#!/usr/bin/env bash
# Cost of one multiplication and one division of DIGITS-digit numbers at
# NUMERIC DIGITS 100, 1,000 and 10,000 (and of a division by a one-digit
# number), in nrexx and, beside it, in python3's decimal module at the same
# precision and rounding. The growth column is the cost at 10 * DIGITS over
# the cost at DIGITS: about 100 for a quadratic method, about 40 for
# Karatsuba products.
#
#   bench/scaling_bigdec.sh [-b path/to/nrexx]
set -u
here="$(cd "$(dirname "$0")" && pwd)"
nrexx="$here/../build/tools/nrexx"
while getopts "b:" opt; do
  case $opt in
    b) nrexx=$OPTARG ;;
    *) echo "usage: $0 [-b nrexx]" >&2; exit 2 ;;
  esac
done
case $nrexx in /*) ;; *) nrexx=$PWD/$nrexx ;; esac
if [ ! -x "$nrexx" ]; then
  echo "nrexx not found at $nrexx (build first, or pass -b)" >&2
  exit 2
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Both programs set up a and b of DIGITS digits, then repeat one operation
# COUNT times. The cost of an operation is the wall time of a run less that
# of the same run with COUNT 0 (start-up and set-up), over COUNT.
cat >"$scratch/ops.rexx" <<'EOF'
parse arg digits op count
numeric digits digits
a = 1 / 7 + 1 / 13
b = 3 / 17 + 1 / 19
select
  when op = 'mul' then do count; c = a * b; end
  when op = 'div' then do count; c = a / b; end
  otherwise do count; c = a / 7; end
end
EOF
cat >"$scratch/ops.py" <<'EOF'
import sys
from decimal import Decimal, getcontext, ROUND_HALF_UP
digits, op, count = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
getcontext().prec = digits
getcontext().rounding = ROUND_HALF_UP
a = 1 / Decimal(7) + 1 / Decimal(13)
b = 3 / Decimal(17) + 1 / Decimal(19)
if op == "mul":
    for _ in range(count):
        c = a * b
elif op == "div":
    for _ in range(count):
        c = a / b
else:
    for _ in range(count):
        c = a / 7
EOF

now() { date +%s%N; }
# Fastest of three runs, in nanoseconds (empty when the command fails).
wall() {
  local best="" t0 t1 i
  for i in 1 2 3; do
    t0=$(now)
    "$@" >/dev/null 2>&1 || return 1
    t1=$(now)
    if [ -z "$best" ] || [ $((t1 - t0)) -lt "$best" ]; then best=$((t1 - t0)); fi
  done
  echo "$best"
}
# Microseconds per operation.
cost() {
  local digits=$1 op=$2 count=$3
  shift 3
  local full empty
  full=$(wall "$@" "$digits" "$op" "$count") && empty=$(wall "$@" "$digits" "$op" 0) || { echo failed; return; }
  awk -v f="$full" -v e="$empty" -v n="$count" 'BEGIN {c = (f - e) / n / 1000; printf "%.2f", c < 0 ? 0 : c}'
}

langs=(nrexx)
if command -v python3 >/dev/null 2>&1; then langs+=(python3); else echo "note: python3 not available, skipped" >&2; fi

status=0
printf '%-7s %-8s %10s %7s %10s %7s %10s %7s\n' digits lang "us/mul" growth "us/div" growth "us/div7" growth
for lang in "${langs[@]}"; do
  if [ "$lang" = nrexx ]; then cmd=("$nrexx" "$scratch/ops.rexx"); else cmd=(python3 "$scratch/ops.py"); fi
  prev=()
  # Repetitions per size: products and quotients, then the cheap quotient.
  for size in "100 300000 1000000" "1000 20000 200000" "10000 300 5000"; do
    set -- $size
    digits=$1 count=$2 cheap=$3
    row=()
    for op in mul div; do row+=("$(cost "$digits" "$op" "$count" "${cmd[@]}")"); done
    row+=("$(cost "$digits" div7 "$cheap" "${cmd[@]}")")
    line=$(printf '%-7s %-8s' "$digits" "$lang")
    for i in 0 1 2; do
      [ "${row[$i]}" = failed ] && status=1
      growth=-
      if [ ${#prev[@]} -gt 0 ]; then
        growth=$(awk -v a="${row[$i]}" -v b="${prev[$i]}" 'BEGIN {if (b + 0 > 0 && a + 0 > 0) printf "%.1f", a / b; else print "-"}')
      fi
      line+=$(printf ' %10s %7s' "${row[$i]}" "$growth")
    done
    echo "$line"
    prev=("${row[@]}")
  done
done
exit $status
