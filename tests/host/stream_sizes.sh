#!/usr/bin/env bash
# Streams whose size does not tell: a directory is refused with the
# system's code (NOTREADY:21); LINES and CHARS of a /proc file (size 0) and
# of a file that grew after it was read to its end look for data by reading;
# a program too large to translate names the limit it exceeds.
set -u
nrexx=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
cd "$work" || exit 1
mkdir dir

cat > sizes.rexx <<'REXX'
say stream('dir', 'C', 'OPEN READ') stream('dir', 'C', 'OPEN')
f = '/proc/self/status'
say lines(f) (chars(f) > 0)
n = 0
do while lines(f) > 0
  call linein f
  n = n + 1
end
say (n > 5) lines(f) chars(f)
g = 'growing.txt'
call lineout g, 'one'
call lineout g
call linein g
say lines(g) chars(g)
'echo two >> growing.txt'
say lines(g) chars(g) linein(g)
REXX
out=$("$nrexx" sizes.rexx 2>&1)
expected="NOTREADY:21 NOTREADY:21
1 1
1 0 0
0 0
1 4 two"
[[ $out == "$expected" ]] && passed=$((passed + 1)) || fail "sizes: $out"

python3 -c "open('big.rexx','w').write('say 1;' * 3400000)"
out=$("$nrexx" big.rexx 2>&1)
status=$?
if [[ $status == 5 && $out == *"exceeds its size limit of 12582912 bytes"* ]]; then
    passed=$((passed + 1))
else
    fail "20 MB program: status $status: $(head -c 300 <<< "$out")"
fi
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
