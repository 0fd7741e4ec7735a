#!/usr/bin/env bash
# Allocation-failure sweep: run each program (and the host-call driver) once
# normally, then again with its N-th allocation made to fail, for N = 1, 2,
# ... until a run no longer reaches N. Each library is swept on its own
# (NREXX_FAIL_ALLOCATION, NREXX_FAIL_API_ALLOCATION); every seventh N is
# also run with every later allocation failing too ("N+").
#
#   sweep.sh NREXX FAULT_HOST SOURCE_DIR [PROGRAM...]
#
# A run passes when it ends as the normal run did, or in error 5 (the
# program's message, or its own trap saying "syntax 5", or a host call's
# memory code), with no sanitizer report and no crash. NREXX_SWEEP_LIMIT
# (default 4000) bounds N; past 600 only every fifth N is run.
set -u
nrexx=$1 host=$2 src=$3
shift 3
limit=${NREXX_SWEEP_LIMIT:-4000}
jobs=${NREXX_SWEEP_JOBS:-6}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src"/*.rexx "$work"/
cd "$work" || exit 1
programs=("$@")
[[ ${#programs[@]} -gt 0 ]] || programs=(basics state queue traps streams host)

# One run: prints "ok", "end" (N not reached, outcome as normal) or a reason.
one() {  # target variable value
    local target=$1 var=$2 value=$3 dir out err rc
    dir=$(mktemp -d "$work/run.XXXXXX")
    cp "$work"/*.rexx "$dir"/
    cd "$dir" || return
    if [[ $target == host ]]; then
        env "$var=$value" "$host" "$dir/m.macros" >out 2>err </dev/null
    else
        env "$var=$value" "$nrexx" "$target.rexx" >out 2>err </dev/null
    fi
    rc=$?
    local verdict
    if grep -qE 'Sanitizer|runtime error|terminate called|std::bad_alloc' err || ((rc >= 124 && rc != 134)) || ((rc == 134)); then
        verdict="crash or sanitizer report (status $rc): $(grep -m3 -E 'ERROR|runtime error|SUMMARY|terminate|bad_alloc|#[0-9] ' err | tr '\n' ' ')"
    elif ! grep -q '^nrexx-fault:' err; then
        if cmp -s out "$work/$target.expected" && [[ $rc == 0 ]]; then verdict=end; else verdict="unfailed run differs (status $rc)"; fi
    elif [[ $rc == 0 ]] && cmp -s out "$work/$target.expected"; then
        verdict=ok
    elif [[ $target == host ]]; then
        if [[ $rc == 0 ]] && grep -q '^host done$' out; then verdict=ok; else verdict="host call: $(grep -v '^result' out | head -3 | tr '\n' ' ')"; fi
    elif grep -qE 'Error 5 |REX0005' err || grep -q '^syntax 5 ' out; then
        verdict=ok
    else
        verdict="neither error 5 nor success (status $rc): $(grep -v '^nrexx-fault' err | head -2 | tr '\n' ' ')"
    fi
    cd "$work" || return
    [[ $verdict == ok || $verdict == end ]] && rm -rf "$dir"
    echo "$target $var $value $verdict${dir:+ [$dir]}"
}
export -f one
export work nrexx host

failed=0
for target in "${programs[@]}"; do
    if [[ $target == host ]]; then
        "$host" "$work/normal.macros" >"$work/$target.expected" 2>"$work/$target.normal.err" </dev/null
    else
        "$nrexx" "$target.rexx" >"$work/$target.expected" 2>"$work/$target.normal.err" </dev/null
    fi || { echo "$target: the normal run fails"; cat "$work/$target.normal.err"; failed=1; continue; }
    for var in NREXX_FAIL_ALLOCATION NREXX_FAIL_API_ALLOCATION; do
        n=1 runs=0 done=0
        while ((n <= limit && !done)); do
            batch=()
            for ((k = 0; k < 48 && n <= limit; k++)); do
                batch+=("$n")
                ((n % 7 == 0)) && batch+=("$n+")
                if ((n < 600)); then ((n++)); else ((n += 5)); fi
            done
            results=$(printf '%s\n' "${batch[@]}" | xargs -P "$jobs" -I{} bash -c 'one "$@"' _ "$target" "$var" {})
            runs=$((runs + ${#batch[@]}))
            if grep -qv ' ok \[\| end \[' <<<"$results"; then
                grep -v ' ok \[\| end \[' <<<"$results" | head -5
                failed=1
                done=1
            fi
            grep -q ' end \[' <<<"$results" && done=1
        done
        echo "$target $var: $runs runs, last N $((n - 1))"
    done
done
exit $failed
