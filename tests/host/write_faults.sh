#!/usr/bin/env bash
# Writes answer for their own bytes: a stream opened for reading refuses a
# write at once (ERROR:9, NOTREADY raised, the file untouched); on a full
# file system every line LINEOUT answered 0 for is on disk, the first line
# that does not fit answers 1 with ERROR:28, and a program that ends without
# closing keeps everything it was told was written. The full file system is
# a 64 KiB tmpfs when one can be mounted, else a file size limit (ulimit -f,
# ERROR:27); without either that part is skipped.
set -u
nrexx=$1
work=$(mktemp -d)
mnt=""
cleanup() { [[ -n $mnt ]] && umount "$mnt" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
passed=0 failed=0 skipped=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# A stream opened for reading only.
printf 'abc\n' > "$work/r.txt"
cat > "$work/readonly.rexx" <<'REXX'
f = arg(1)
say stream(f, 'C', 'OPEN READ')
say lineout(f, 'x') stream(f, 'D')
say charout(f, 'hello') stream(f, 'D')
signal on notready
call lineout f, 'y'
say 'NOTREADY not raised'
exit
notready: say 'NOTREADY' condition('D')
REXX
out=$("$nrexx" "$work/readonly.rexx" "$work/r.txt" 2>&1)
expected="READY:
1 ERROR:9
5 ERROR:9
NOTREADY $work/r.txt"
if [[ $out == "$expected" && $(cat "$work/r.txt") == abc ]]; then passed=$((passed + 1)); else fail "read-only stream: $out"; fi

# A full file system.
cat > "$work/fill.rexx" <<'REXX'
parse arg f close
ok = 0
do i = 1 to 20000
  if lineout(f, 'line' right(i, 6, '0') copies('x', 40)) <> 0 then leave
  ok = ok + 1
end
say ok stream(f, 'D')
if close = 'close' then say 'close' lineout(f)
REXX
# Lines of the file that are whole, and how they compare with the count.
check_full() {  # file, output, expected description
    local file=$1 out=$2 want=$3
    local ok=${out%% *}
    local whole
    whole=$(grep -c "^line [0-9]\{6\} x\{40\}$" "$file")
    if [[ $out != "$ok ERROR:$want"* || $ok -lt 100 || $whole -ne $ok ]]; then
        fail "full file system: answered 0 for $ok lines, $whole on disk ($out)"
    else
        passed=$((passed + 1))
    fi
}
mode=""
if [[ $(id -u) -eq 0 ]] && mkdir -p "$work/mnt" && mount -t tmpfs -o size=64k tmpfs "$work/mnt" 2>/dev/null; then
    mnt=$work/mnt
    mode=tmpfs
elif (ulimit -f 64) 2>/dev/null; then
    mode=ulimit
fi
case $mode in
tmpfs)
    for close in close open; do
        out=$("$nrexx" "$work/fill.rexx" "$mnt/full.txt" $close 2>&1)
        status=$?
        check_full "$mnt/full.txt" "$(head -1 <<< "$out")" 28
        [[ $status -eq 0 ]] || fail "exit status $status after reported failures"
        rm -f "$mnt/full.txt"
    done
    ;;
ulimit)
    for close in close open; do
        out=$(trap '' XFSZ; ulimit -f 64; "$nrexx" "$work/fill.rexx" "$work/full.txt" $close 2>&1)
        check_full "$work/full.txt" "$(head -1 <<< "$out")" 27
        rm -f "$work/full.txt"
    done
    ;;
*)
    echo "SKIP: no tmpfs and no file size limit here"
    skipped=$((skipped + 1))
    ;;
esac
echo "$passed passed, $failed failed, $skipped skipped"
[[ $failed -eq 0 ]]
