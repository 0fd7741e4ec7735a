#!/usr/bin/env bash
# The manual pages render without warnings: groff with every warning (an
# error here), and mandoc's checker when it is installed. Exits 77 (skipped)
# when neither is there.
set -u
checked=0
status=0
for page in "$@"; do
    if command -v groff > /dev/null; then
        checked=1
        out=$(groff -ww -z -man "$page" 2>&1)
        if [[ -n $out ]]; then echo "groff $page: $out"; status=1; fi
    fi
    if command -v mandoc > /dev/null; then
        checked=1
        out=$(mandoc -T lint -W warning "$page" 2>&1)
        if [[ -n $out ]]; then echo "mandoc $page: $out"; status=1; fi
    fi
done
if ((checked == 0)); then echo "neither groff nor mandoc is installed"; exit 77; fi
((status == 0)) && echo "$# passed, 0 failed"
exit $status
