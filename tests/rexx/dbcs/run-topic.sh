#!/usr/bin/env bash
# The double-byte tests run under a Shift-JIS locale (code page 932, lead
# bytes 81-9F and E0-FC), built here into a scratch directory because
# machines seldom have one installed. Exits 77 (skipped) when it cannot be
# built: that needs localedef with the ja_JP source and SHIFT_JIS charmap.
set -u
here=$(cd "$(dirname "$0")" && pwd)
locales=$(mktemp -d)
trap 'rm -rf "$locales"' EXIT
# localedef warns that SHIFT_JIS is not ASCII compatible (and exits 1) but
# writes the locale.
if command -v localedef > /dev/null; then
    localedef --no-warnings=ascii -i ja_JP -f SHIFT_JIS "$locales/ja_JP.SJIS" > /dev/null 2>&1
fi
if [[ ! -f $locales/ja_JP.SJIS/LC_CTYPE ]]; then
    echo "skipped: no Shift-JIS locale can be built here"
    exit 77
fi
LOCPATH=$locales LC_ALL=ja_JP.SJIS bash "$here/../run.sh" "$@"
