#!/usr/bin/env bash
# Build the Debian package from the build tree, check its dependencies and
# contents, unpack it into a scratch root and run the packaged nrexx there
# (it finds its libraries through its $ORIGIN run path and the message file
# beside them). Exits 77 (skipped) without cpack, dpkg-deb or dpkg-shlibdeps.
#   run.sh BUILD_DIR
set -u
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v $tool > /dev/null || { echo "$tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
deb=$(find "$work/out" -maxdepth 1 -name '*.deb' | head -n1)
[[ -n $deb ]] || fail "no .deb made"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6; do
    [[ $depends == *"$lib"* ]] || fail "Depends: '$depends' lacks $lib"
done

dpkg-deb -c "$deb" | awk '{print $6}' > "$work/contents"
for f in usr/bin/nrexx usr/bin/rxqueue usr/include/nrexx.h usr/share/nrexx/REX.MSG usr/share/man/man1/nrexx.1 \
         usr/share/man/man1/rxqueue.1 usr/share/man/man7/nrexxutil.7 'usr/lib.*/libnrexxutil\.so\.?[0-9.]*' \
         'usr/lib.*/libnrexx\.so\.[0-9.]*' 'usr/lib.*/libnrexxapi\.so\.[0-9.]*' \
         'usr/lib.*/pkgconfig/nrexx\.pc' 'usr/lib.*/cmake/nrexx/nrexxConfig\.cmake'; do
    grep -qE "^\./$f\$" "$work/contents" || fail "the package lacks $f"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
cat > "$work/sample.rexx" <<'REXX'
parse source system .
say system 'sum' 2 + 3
say errortext(42)
'echo queued | rxqueue'
parse pull line; say line
call RxFuncAdd 'SysLoadFuncs', 'nrexxutil', 'SysLoadFuncs'
call SysLoadFuncs
say SysFileExists('sample.rexx')
REXX
out=$(cd "$work" && env -u LD_LIBRARY_PATH PATH="$root/usr/bin:$PATH" "$root/usr/bin/nrexx" sample.rexx 2>&1) ||
    fail "packaged nrexx: $out"
expected='LINUX sum 5
Arithmetic overflow or underflow (a division by zero, or an exponent out of range)
queued
1'
[[ $out == "$expected" ]] || fail "packaged nrexx printed: $out"
# It ran with the packaged libraries, not with the build tree's.
env -u LD_LIBRARY_PATH ldd "$root/usr/bin/nrexx" | grep -q "$root/.*libnrexx\.so" || fail "not linked with the packaged library"
echo "1 passed, 0 failed"
