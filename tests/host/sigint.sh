#!/usr/bin/env bash
# SIGINT to a running nrexx: the program stops before its next clause with
# error 4, output written so far intact; the shell's own handler is back
# afterwards (a second nrexx run behaves the same).
set -u
nrexx=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/loop.rexx" <<'REXX'
say 'looping'
'touch started'
do forever
  n = 1
end
REXX
for round in 1 2; do
    rm -f "$work/started"
    (cd "$work" && exec "$nrexx" loop.rexx > out 2> err) &
    pid=$!
    for _ in $(seq 200); do [[ -f $work/started ]] && break; sleep 0.05; done
    [[ -f $work/started ]] || { echo "FAIL: program did not start"; kill -9 $pid; exit 1; }
    sleep 0.1
    kill -INT $pid
    for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
    if kill -0 $pid 2>/dev/null; then echo "FAIL: still running after SIGINT"; kill -9 $pid; exit 1; fi
    wait $pid
    status=$?
    grep -q 'looping' "$work/out" || { echo "FAIL: output lost"; exit 1; }
    grep -q 'Error 4 ' "$work/err" || { echo "FAIL: no error 4 report:"; cat "$work/err"; exit 1; }
    [[ $status -ne 0 && $status -lt 128 ]] || { echo "FAIL: exit status $status"; exit 1; }
done
echo "1 passed, 0 failed"
