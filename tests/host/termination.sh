#!/usr/bin/env bash
# SIGTERM and SIGHUP end a program with its output written: every line it
# wrote with LINEOUT and every line it said (standard output to a file) is
# there, and nrexx ends by the signal (status 128 + signal), also while the
# program waits for input from a pipe. With its output read by `head -1`,
# nrexx ends quietly by SIGPIPE, its file complete.
set -u
nrexx=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
cd "$work" || exit 1
mkfifo inpipe

cat > loop.rexx <<'REXX'
'touch started'
do i = 1 to 100
  call lineout 'data.txt', 'line' i
  say 'said' i
end
do forever
  n = 1
end
REXX
cat > wait.rexx <<'REXX'
'touch started'
do i = 1 to 100
  call lineout 'data.txt', 'line' i
  say 'said' i
end
x = linein('STDIN')
say 'not reached'
REXX
# program, signal, status wanted
for c in "loop TERM 143" "loop HUP 129" "wait TERM 143" "wait HUP 129"; do
    read -r prog sig want <<< "$c"
    rm -f data.txt out.txt started
    # Standard input: a pipe whose writer writes nothing.
    exec sleep 30 > inpipe 2>/dev/null &
    writer=$!
    ("$nrexx" $prog.rexx < inpipe > out.txt 2> err.txt; echo $? > status) &
    for _ in $(seq 200); do [[ -f started ]] && break; sleep 0.05; done
    sleep 0.5
    # The subshell's own child: other tests may run programs of the same name.
    pid=$(pgrep -P $! -f "$nrexx $prog.rexx")
    kill -$sig "$pid"
    wait $! 2>/dev/null
    kill $writer 2>/dev/null
    status=$(cat status)
    lines=$(wc -l < data.txt) said=$(grep -c said out.txt)
    if [[ $status == "$want" && $lines == 100 && $said == 100 && ! -s err.txt ]]; then
        passed=$((passed + 1))
    else
        fail "$prog.rexx, SIG$sig: status $status, $lines lines in the file, $said said; $(cat err.txt)"
    fi
done

cat > pipe.rexx <<'REXX'
do i = 1 to 3
  call lineout 'data.txt', 'line' i
end
do 1000000
  say 'y'
end
REXX
rm -f data.txt
# SIGPIPE as its default action, even when the caller ignores it.
dflt=""
env --default-signal=PIPE true 2>/dev/null && dflt="env --default-signal=PIPE"
$dflt "$nrexx" pipe.rexx 2> err.txt | head -1 > first.txt
status=${PIPESTATUS[0]}
first=$(cat first.txt)
if [[ $first == y && $status == 141 && $(wc -l < data.txt) == 3 && ! -s err.txt ]]; then
    passed=$((passed + 1))
else
    fail "nrexx | head -1: status $status, first line '$first', $(wc -l < data.txt) lines in the file; $(cat err.txt)"
fi
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
