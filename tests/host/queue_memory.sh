#!/usr/bin/env bash
# Filling the queue until memory runs out (ulimit -v) is error 5, trappable
# by SIGNAL ON SYNTAX, never an abort.
set -u
nrexx=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/fill.rexx" <<'REXX'
signal on syntax
do i = 1
  queue copies('x', 1000)
end
syntax: say 'syntax' rc (i > 1000); exit 7
REXX
cat > "$work/untrapped.rexx" <<'REXX'
do forever
  queue copies('x', 1000)
end
REXX
cd "$work" || exit 1
(ulimit -v 300000; exec "$nrexx" fill.rexx > out 2> err)
rc=$?
if [[ $rc != 7 || $(cat out) != "syntax 5 1" ]]; then
    echo "FAIL: trapped: status $rc, output: $(cat out) $(head -3 err)"; exit 1
fi
(ulimit -v 300000; exec "$nrexx" untrapped.rexx > out 2> err)
rc=$?
if [[ $rc != 5 ]] || ! grep -q 'REX0005E Error 5 running' err; then
    echo "FAIL: untrapped: status $rc, $(head -3 err)"; exit 1
fi
echo "ok"
