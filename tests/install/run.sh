#!/usr/bin/env bash
# Install the build into a scratch prefix, then build and run C host programs
# against it: once through pkg-config and once through find_package(nrexx).
#   run.sh BUILD_DIR SOURCE_DIR [EXTRA_CFLAGS]
set -euo pipefail
build=$1
src=$2
extra=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log"
libdir=$(dirname "$(find "$prefix" -name 'libnrexx.so' | head -n1)")
pcdir=$(dirname "$(find "$prefix" -name 'nrexx.pc' | head -n1)")
for f in include/nrexx.h share/nrexx/REX.MSG bin/nrexx share/man/man1/nrexx.1; do
    [[ -e $prefix/$f ]] || { echo "missing after install: $f"; exit 1; }
done

[[ -e $libdir/libnrexxutil.so ]] || { echo "missing after install: libnrexxutil.so"; exit 1; }
[[ -n $(find "$prefix" -path '*man7/nrexxutil.7') ]] || { echo "missing after install: nrexxutil.7"; exit 1; }

# pkg-config
[[ $(PKG_CONFIG_PATH=$pcdir pkg-config --variable=module nrexxutil) == nrexxutil ]] \
    || { echo "pkg-config does not know nrexxutil"; exit 1; }
flags=$(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs nrexx)
cc -std=c99 -Wall -Wextra -Werror $extra -o "$work/host" "$src/host.c" $flags -Wl,-rpath,"$libdir"
"$work/host"

# find_package
cmake -S "$src" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DNREXX_RPATH="$libdir" -DCMAKE_C_FLAGS="$extra" > "$work/consumer.log"
cmake --build "$work/consumer" > "$work/consumer-build.log"
"$work/consumer/consumer"

# The installed host runs, finds its libraries and the installed message file.
"$prefix/bin/nrexx" --version
text=$("$prefix/bin/nrexx" -e "say errortext(41)")
[[ -n $text ]] || { echo "the installed interpreter found no message texts"; exit 1; }
echo "$text"
# The installed interpreter finds the utility package beside its libraries.
"$prefix/bin/nrexx" -e "call RxFuncAdd 'SysLoadFuncs', 'nrexxutil', 'SysLoadFuncs'; call SysLoadFuncs; say 'nrexxutil' SysFileExists('$prefix/bin/nrexx')" | grep -qx 'nrexxutil 1' \
    || { echo "the installed interpreter cannot load nrexxutil"; exit 1; }
