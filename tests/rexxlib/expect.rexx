/* Shared check of the REXX test programs (found along PATH, which
   tests/rexx/run.sh sets to include this directory).
     failed = failed + expect(label, got, want)
   says FAIL with the label when got is not strictly equal to want, and
   answers 1 then, else 0. */
parse arg label, got, want
if got == want then return 0
say 'FAIL' label 'gave' "'"got"'" 'expected' "'"want"'"
return 1
