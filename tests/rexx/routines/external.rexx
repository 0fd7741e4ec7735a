/* An external REXX program runs with its own variables, settings and
   PARSE SOURCE; EXIT there ends only that program. */
x = 'caller'
numeric digits 5
say 'function:' exthelp(3, 4)
call exthelp 1, 2
say 'result' result 'x' x
say 1/3
say inner()
exit
inner: return 'internal after external'
