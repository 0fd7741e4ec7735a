#!/usr/bin/env bash
# Standard handles that fail or are closed. Started with standard output or
# standard error closed, a file the program opens is never written as if it
# were one of them: it holds only its own lines. A failed standard output
# (closed, or /dev/full) is reported once on standard error and makes the
# exit status non-zero.
set -u
nrexx=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
cd "$work" || exit 1

cat > closed.rexx <<'REXX'
call lineout 'data.txt', 'mine'
say 'to standard output'
call lineout 'STDERR', 'to standard error'
call charout 'STDOUT', 'more'
trace r
x = 1
call lineout 'data.txt'
REXX
# how nrexx is started, status wanted, stderr wanted (a pattern)
run() { rm -f data.txt; eval "\"$nrexx\" closed.rexx $1"; }
run '>&- 2> err.txt'
status=$?
if [[ $(cat data.txt) == mine && $status == 1 &&
      $(grep -c '^nrexx: error writing standard output: Bad file descriptor$' err.txt) == 1 ]]; then
    passed=$((passed + 1))
else
    fail "standard output closed: status $status, file: $(cat data.txt); $(cat err.txt)"
fi
run '> out.txt 2>&-'
status=$?
if [[ $(cat data.txt) == mine && $status == 0 && $(head -1 out.txt) == 'to standard output' ]]; then
    passed=$((passed + 1))
else
    fail "standard error closed: status $status, file: $(cat data.txt)"
fi
run '> /dev/full 2> err.txt'
status=$?
if [[ $status == 1 && $(cat err.txt) == *'to standard error'* &&
      $(grep -c '^nrexx: error writing standard output: No space left on device$' err.txt) == 1 ]]; then
    passed=$((passed + 1))
else
    fail "standard output full: status $status; $(cat err.txt)"
fi
# A program's own non-zero status is kept.
"$nrexx" -e "say 'x'; exit 3" > /dev/full 2> err.txt
status=$?
[[ $status == 3 ]] && passed=$((passed + 1)) || fail "exit 3 to /dev/full: status $status"
"$nrexx" --version > /dev/full 2> err.txt
status=$?
[[ $status == 1 && -s err.txt ]] && passed=$((passed + 1)) || fail "--version to /dev/full: status $status"
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
