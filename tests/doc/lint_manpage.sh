#!/usr/bin/env bash
# The manual page renders without warnings: groff with every warning (an
# error here), and mandoc's checker when it is installed. Exits 77 (skipped)
# when neither is there.
set -u
page=$1
checked=0
status=0
if command -v groff > /dev/null; then
    checked=1
    out=$(groff -ww -z -man "$page" 2>&1)
    if [[ -n $out ]]; then echo "groff: $out"; status=1; fi
fi
if command -v mandoc > /dev/null; then
    checked=1
    out=$(mandoc -T lint -W warning "$page" 2>&1)
    if [[ -n $out ]]; then echo "mandoc: $out"; status=1; fi
fi
if ((checked == 0)); then echo "neither groff nor mandoc is installed"; exit 77; fi
((status == 0)) && echo "1 passed, 0 failed"
exit $status
