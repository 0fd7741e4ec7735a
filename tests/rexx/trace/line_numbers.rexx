/* A clause beyond line 999999 is shown with the first six digits of its
   line number. */
call charout 'bigline.rexx', copies('0a'x, 1234566) || 'trace a; say "deep"'
call charout 'bigline.rexx'
call bigline
