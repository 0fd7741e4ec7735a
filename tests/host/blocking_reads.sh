#!/usr/bin/env bash
# Waits that a break ends. A FIFO read for input reaches the end of its data
# when the writer closes. One SIGINT ends a LINEIN waiting on a FIFO that has
# no writer (HALT trapped), a PULL and a CHARIN waiting on a pipe (error 4),
# a SAY blocked on a pipe nobody reads, and a PULL waiting on a terminal.
set -u
nrexx=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0 skipped=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
cd "$work" || exit 1
mkfifo fifo

# The end of a FIFO's data.
cat > drain.rexx <<'REXX'
f = arg(1)
do while lines(f) > 0
  say '<' || linein(f) || '>'
end
say 'end' stream(f, 'D')
REXX
( sleep 0.3; timeout 10 sh -c "printf 'a\nb\n' > fifo" ) &
out=$(timeout 10 "$nrexx" drain.rexx "$work/fifo" 2>&1)
wait
[[ $out == $'<a>\n<b>\nend NOTREADY:EOF' ]] && passed=$((passed + 1)) || fail "FIFO to its end: $out"

# program, how standard input and output are given, status wanted, output wanted
cat > fifo_wait.rexx <<'REXX'
signal on halt
'touch started'
x = linein(arg(1))
say 'not reached'
exit 9
halt: say 'halted'
REXX
cat > pull_wait.rexx <<'REXX'
'touch started'
pull x
say 'not reached'
REXX
cat > charin_wait.rexx <<'REXX'
'touch started'
x = charin(, , 5)
say 'not reached'
REXX
cat > say_blocked.rexx <<'REXX'
'touch started'
do forever
  say copies('x', 1000)
end
REXX
interrupt() {  # name, program arguments, stdin, stdout, status wanted, output wanted
    local name=$1 args=$2 input=$3 output=$4 want=$5 wantOut=$6
    rm -f started out.txt status
    ( eval "\"$nrexx\" $name.rexx $args < $input > $output 2> err.txt"; echo $? > status ) &
    local job=$!
    for _ in $(seq 200); do [[ -f started ]] && break; sleep 0.05; done
    sleep 0.5
    local pid
    pid=$(pgrep -P $job -f "$nrexx $name.rexx")  # not another test's program
    kill -INT "$pid"
    for _ in $(seq 60); do [[ -f status ]] && break; sleep 0.05; done
    if [[ ! -f status ]]; then
        fail "$name: still waiting after one SIGINT"
        kill -KILL "$pid"
        return
    fi
    wait $job
    local status out=""
    status=$(cat status)
    [[ -f out.txt ]] && out=$(head -c 100 out.txt)
    if [[ $status == "$want" && $out == "$wantOut" ]]; then passed=$((passed + 1))
    else fail "$name: status $status, output '$out'; $(head -3 err.txt)"; fi
}
interrupt fifo_wait "$work/fifo" /dev/null out.txt 0 halted
# Standard input from a pipe whose writer writes nothing.
mkfifo inpipe
for prog in pull_wait charin_wait; do
    exec sleep 30 > inpipe 2>/dev/null &
    writer=$!
    interrupt $prog "" inpipe out.txt 4 ""
    kill $writer 2>/dev/null
done
# Standard output to a FIFO whose reader never reads.
( exec 3< fifo; exec sleep 30 ) > /dev/null 2>&1 &
reader=$!
interrupt say_blocked "" /dev/null fifo 4 ""
kill $reader 2>/dev/null

# A terminal: PULL waits, one SIGINT from the keyboard (^C) ends it.
if python3 -c 'import pty' 2>/dev/null; then
    status=$(python3 - "$nrexx" <<'PY'
import os, pty, sys, time, select
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], [sys.argv[1], "-e", "'touch started'; pull x; say 'not reached'"])
for _ in range(200):
    if os.path.exists("started"): break
    time.sleep(0.05)
time.sleep(0.5)
os.write(fd, b"\x03")
end = time.time() + 5
while time.time() < end:
    done, st = os.waitpid(pid, os.WNOHANG)
    if done:
        print(os.waitstatus_to_exitcode(st)); sys.exit(0)
    if select.select([fd], [], [], 0.05)[0]:
        try: os.read(fd, 1000)
        except OSError: pass
os.kill(pid, 9); print("hang")
PY
)
    rm -f started
    [[ $status == 4 ]] && passed=$((passed + 1)) || fail "PULL on a terminal after ^C: $status"
else
    echo "SKIP: no python3 pty for the terminal case"
    skipped=$((skipped + 1))
fi
echo "$passed passed, $failed failed, $skipped skipped"
[[ $failed -eq 0 ]]
