#!/usr/bin/env bash
# The rxqueue filter and the queue channel: commands a program runs add lines
# to its queues; nothing listens outside a run.
#   rxqueue.sh NREXX RXQUEUE
set -u
nrexx=$1
tools=$(cd "$(dirname "$2")" && pwd)
work=$(mktemp -d)
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
trap 'rm -rf "$work"' EXIT
export PATH="$tools:$PATH"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
run() {  # program text -> output
  printf '%s\n' "$1" > "$work/prog.rexx"
  (cd "$work" && "$nrexx" prog.rexx 2>"$work/err")
}

got=$(run "'printf \"a\\nb\\r\\nc\" | rxqueue'
say queued()
do queued(); parse pull l; say '['l']'; end")
[[ $got == $'3\n[a]\n[b]\n[c]' ]] || fail "FIFO lines: '$got'"

got=$(run "'printf \"1\\n2\\n\" | rxqueue /LIFO'
parse pull a; parse pull b; say a b")
[[ $got == '2 1' ]] || fail "LIFO: '$got'"

got=$(run "queue 'x'; queue 'y'
'rxqueue /clear'
say queued()")
[[ $got == 0 ]] || fail "CLEAR: '$got'"

got=$(run "call rxqueue 'create', 'WORK'
'echo one | rxqueue work'
'echo two | RXQUEUE=WORK rxqueue'
call rxqueue 'set', 'WORK'
say queued(); parse pull a; parse pull b; say a b
call rxqueue 'set', 'SESSION'; say queued()")
[[ $got == $'2\none two\n0' ]] || fail "named queue: '$got'"

got=$(run "signal on error
'echo x | rxqueue NOSUCH'
exit
error: say 'rc' rc")
[[ $got == 'rc 1' ]] || fail "missing queue: '$got'"
grep -q 'NOSUCH does not exist' "$work/err" || fail "missing queue message: $(cat "$work/err")"

got=$(run "'seq 100000 | rxqueue'
say queued()
parse pull first; do queued() - 1; pull; end; parse pull last; say first last")
[[ $got == $'100000\n1 100000' ]] || fail "100000 lines: '$got'"

# Two filters at once: no line lost, none torn.
got=$(run "'(seq 5000 | sed s/^/a/ | rxqueue) & (seq 5000 | sed s/^/b/ | rxqueue); wait'
n = queued(); bad = 0
do n; parse pull l; if \\ (datatype(substr(l, 2), 'W') & pos(left(l, 1), 'ab') > 0) then bad = bad + 1; end
say n bad")
[[ $got == '10000 0' ]] || fail "two filters: '$got'"

# A long line and a last line without an end.
got=$(run "'head -c 300000 /dev/zero | tr \"\\\\0\" x | rxqueue'
parse pull l; say length(l) queued()")
[[ $got == '300000 0' ]] || fail "long line: '$got'"

# The channel is switched off: commands reach no queue.
got=$(printf "'echo x | rxqueue'\nsay rc queued()\n" > "$work/off.rexx"; cd "$work" && NREXX_QUEUE_CHANNEL=off "$nrexx" off.rexx 2>"$work/err")
[[ $got == '1 0' ]] || fail "channel off: '$got'"

# A program that ends while a child still writes: no hang, the channel removed.
start=$(date +%s)
got=$(run "'(sleep 1; seq 10 | rxqueue) >/dev/null 2>&1 &'
say 'done'")
[[ $got == done ]] || fail "early end: '$got'"
(( $(date +%s) - start < 3 )) || fail "early end waited for the child"
sleep 1.5
[[ -z $(ls "$TMPDIR") ]] || fail "channel left behind: $(ls "$TMPDIR")"

# Nothing listens outside a run.
env -u NREXX_QUEUE rxqueue </dev/null 2>"$work/err"
[[ $? != 0 ]] && grep -q 'cannot be reached\|not set' "$work/err" || fail "rxqueue outside a run"

# Another user is refused.
if [[ $(id -u) == 0 ]] && command -v setpriv >/dev/null; then
  got=$(run "'echo x | setpriv --reuid=65534 --regid=65534 --clear-groups rxqueue 2>/dev/null'
say rc queued()")
  [[ $got == '1 0' ]] || fail "other user: '$got'"
fi
exit $failed
