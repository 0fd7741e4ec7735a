#!/usr/bin/env bash
# LINEIN('QUEUE:') waits for a line, and SIGINT still ends the wait: the
# program stops with error 4.
set -u
nrexx=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/wait.rexx" <<'REXX'
'touch started'
line = linein('QUEUE:')
say 'not reached' line
REXX
(cd "$work" && exec "$nrexx" wait.rexx > out 2> err) &
pid=$!
for _ in $(seq 200); do [[ -f $work/started ]] && break; sleep 0.05; done
[[ -f $work/started ]] || { echo "FAIL: program did not start"; kill -9 $pid; exit 1; }
sleep 0.2
kill -INT $pid
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
if kill -0 $pid 2>/dev/null; then echo "FAIL: still waiting after SIGINT"; kill -9 $pid; exit 1; fi
wait $pid
status=$?
grep -q 'Error 4 ' "$work/err" || { echo "FAIL: no error 4 report:"; cat "$work/err"; exit 1; }
[[ $status -eq 4 ]] || { echo "FAIL: exit status $status"; exit 1; }
[[ -s $work/out ]] && { echo "FAIL: the program went on:"; cat "$work/out"; exit 1; }
echo "1 passed, 0 failed"
