#!/usr/bin/env bash
# Run the REXX program tests of one directory (or single .rexx files).
#
#   run.sh NREXX DIR|FILE.rexx...
#
# For each NAME.rexx the files next to it say how to run it and what to expect:
#   NAME.out   expected standard output (absent: empty)
#   NAME.err   expected standard error (absent: not checked; the test's directory
#              is removed from it, so a report names the program NAME.rexx)
#   NAME.rc    expected exit status (absent: 0)
#   NAME.in    standard input (absent: empty)
#   NAME.args  arguments after the program name, one per line
#   NAME.opts  nrexx options before the program name, one per line
#   NAME.prog  the program name to pass instead of NAME.rexx
#   NAME.merge standard error goes into standard output (to check their order)
#   NAME.pipe  standard error is a pipe (interactive trace pauses read NAME.in)
#   NAME.env   environment assignments (NAME=value), one per line
#   NAME.scratch  run in a fresh empty directory (the program by its full path)
# Each program runs in its own directory, so it finds its neighbours by name.
# A program still running after NREXX_TEST_TIMEOUT seconds (default 60) fails.
set -u
limit=${NREXX_TEST_TIMEOUT:-60}
# The shared check routines of the test programs (tests/rexxlib) are found along PATH.
export PATH="$(cd "$(dirname "$0")/../rexxlib" && pwd):$PATH"
nrexx=$1
shift
case $nrexx in /*) ;; *) nrexx=$PWD/$nrexx ;; esac

files=()
for target in "$@"; do
    if [[ -d $target ]]; then
        while IFS= read -r f; do files+=("$f"); done < <(find "$target" -name '*.rexx' | sort)
    else
        files+=("$target")
    fi
done

readlines() {  # file -> array named by $2
    local -n into=$2
    into=()
    [[ -f $1 ]] || return 0
    while IFS= read -r line || [[ -n $line ]]; do into+=("$line"); done < "$1"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
passed=0
for f in "${files[@]}"; do
    dir=$(cd "$(dirname "$f")" && pwd)
    base=$(basename "$f" .rexx)
    stem=$dir/$base
    readlines "$stem.args" args
    readlines "$stem.opts" opts
    prog=$base.rexx
    [[ -f $stem.prog ]] && prog=$(head -n1 "$stem.prog")
    input=/dev/null
    [[ -f $stem.in ]] && input=$stem.in
    expectRc=0
    [[ -f $stem.rc ]] && expectRc=$(tr -d ' \n' < "$stem.rc")
    rundir=$dir
    if [[ -f $stem.scratch ]]; then
        rundir=$work/scratch-$base
        mkdir -p "$rundir"
        prog=$(cd "$dir" && pwd)/$prog
    fi
    readlines "$stem.env" envs
    : > "$work/err"
    if [[ -f $stem.pipe ]]; then
        # Standard error is a pipe, as on a terminal: interactive trace
        # pauses read their lines from standard input.
        (cd "$rundir" && env -u RXTRACE "${envs[@]}" timeout "$limit" "$nrexx" "${opts[@]}" "$prog" "${args[@]}" \
            < "$input" 2>&1 > "$work/out" | cat > "$work/err"; exit "${PIPESTATUS[0]}")
    elif [[ -f $stem.merge ]]; then
        (cd "$rundir" && env -u RXTRACE "${envs[@]}" timeout "$limit" "$nrexx" "${opts[@]}" "$prog" "${args[@]}" \
            < "$input" > "$work/out" 2>&1)
    else
        (cd "$rundir" && env -u RXTRACE "${envs[@]}" timeout "$limit" "$nrexx" "${opts[@]}" "$prog" "${args[@]}" \
            < "$input" > "$work/out" 2> "$work/err")
    fi
    rc=$?
    problems=()
    [[ $rc == "$expectRc" ]] || problems+=("exit status $rc, expected $expectRc")
    if [[ -f $stem.out ]]; then
        cmp -s "$work/out" "$stem.out" || problems+=("standard output differs")
    elif [[ -s $work/out ]]; then
        problems+=("unexpected standard output")
    fi
    if [[ -f $stem.err ]]; then
        # Error reports name the program by its full path: the test's own
        # directory is left out so that expected files hold the bare name.
        quoted=$(printf '%s/' "$dir" | sed 's/[][\\.*^$|]/\\&/g')
        sed -i "s|$quoted||g" "$work/err"
        cmp -s "$work/err" "$stem.err" || problems+=("standard error differs")
    fi
    if ((${#problems[@]})); then
        failed=$((failed + 1))
        echo "FAIL $f: ${problems[*]}"
        if [[ -f $stem.out ]]; then diff -u "$stem.out" "$work/out" | head -40; else head -20 "$work/out"; fi
        if [[ -f $stem.err ]]; then diff -u "$stem.err" "$work/err" | head -20; else head -20 "$work/err"; fi
    else
        passed=$((passed + 1))
    fi
done
echo "$passed passed, $failed failed"
((failed == 0))
