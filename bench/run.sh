#!/usr/bin/env bash
# Benchmark runner: times each workload in nrexx and in python3, perl, tclsh
# and lua5.4, checks that all print the same result, and prints the median
# wall time of each and its ratio to nrexx.
#
#   bench/run.sh [-n runs] [-b path/to/nrexx] [workload ...]
#
# Missing languages are installed from Debian's packages with apt-get when
# that is possible; a language that cannot be had is skipped.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
runs=5
nrexx="$here/../build/tools/nrexx"
while getopts "n:b:" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    b) nrexx=$OPTARG ;;
    *) echo "usage: $0 [-n runs] [-b nrexx] [workload ...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
workloads=("$@")
[ ${#workloads[@]} -eq 0 ] && workloads=(intloop strings sieve calls wordfreq lineio fib parsevar fib27 intloop20m pidigits stemsieve stemwords)

case $nrexx in /*) ;; *) nrexx=$PWD/$nrexx ;; esac
if [ ! -x "$nrexx" ]; then
  echo "nrexx not found at $nrexx (build first, or pass -b)" >&2
  exit 2
fi

# language name, command, file extension, Debian package
langs=("python3 python3 py python3" "perl perl pl perl" "tclsh tclsh tcl tcl" "lua5.4 lua5.4 lua lua5.4")

have() { command -v "$1" >/dev/null 2>&1; }
apt_updated=0
ensure() {
  local cmd=$1 pkg=$2
  have "$cmd" && return 0
  have apt-get || return 1
  local sudo=""
  if [ "$(id -u)" != 0 ]; then
    have sudo && sudo -n true 2>/dev/null || return 1
    sudo="sudo -n"
  fi
  if [ $apt_updated = 0 ]; then
    $sudo apt-get update -qq >/dev/null 2>&1
    apt_updated=1
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$pkg" >/dev/null 2>&1
  have "$cmd"
}

available=()
for l in "${langs[@]}"; do
  set -- $l
  if ensure "$2" "$4"; then available+=("$l"); else echo "note: $1 not available, skipped" >&2; fi
done

now() { date +%s.%N; }

# Median wall time in seconds of $runs runs of a command; the output of the
# first run is left in $out.
time_cmd() {
  local times=() t0 t1 i
  rm -f ./*.tmp
  out=$("$@" 2>&1)
  for ((i = 0; i < runs; i++)); do
    rm -f ./*.tmp
    t0=$(now)
    "$@" >/dev/null 2>&1
    t1=$(now)
    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.6f", b - a}')")
  done
  median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}')
}

# Workloads that write files do so in a scratch directory of their own.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 2

status=0
printf '%-10s %-8s %10s %10s  %s\n' workload language "median(s)" "t/nrexx" result
for w in "${workloads[@]}"; do
  time_cmd "$nrexx" "$here/workloads/$w.rexx"
  ref_out=$out
  ref_time=$median
  printf '%-10s %-8s %10.3f %10s  %s\n' "$w" nrexx "$ref_time" 1.00 "$ref_out"
  for l in "${available[@]}"; do
    set -- $l
    [ -f "$here/workloads/$w.$3" ] || continue  # no version in this language
    time_cmd "$2" "$here/workloads/$w.$3"
    ratio=$(awk -v a="$median" -v b="$ref_time" 'BEGIN {printf "%.6f", a / b}')
    mark=""
    if [ "$out" != "$ref_out" ]; then mark="  MISMATCH"; status=1; fi
    printf '%-10s %-8s %10.3f %10.2f  %s%s\n' "$w" "$1" "$median" "$ratio" "$out" "$mark"
  done
done
exit $status
