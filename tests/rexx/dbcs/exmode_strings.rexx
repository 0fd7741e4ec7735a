/* The string and word functions under OPTIONS EXMODE count characters */
a = '8260'x; b = '8261'x; lead = '82'x; dbblank = '8140'x
s = a || b || 'c'
say 'bytes:' length(s) (substr(s, 2, 1) == '60'x) words('x' || dbblank || 'y')
options 'EXMODE'
say 'length' length(s)
say 'substr' c2x(substr(s, 2, 1)) c2x(substr(s, 2)) c2x(substr(s, 3, 3, b))
say 'words' words('x' || dbblank || 'y') word('x' || dbblank || 'y', 2)
say 'wordindex' wordindex(a || dbblank || 'zz', 2) wordlength(a || b || ' x', 1)
say 'left/right' c2x(left(s, 2)) c2x(right(s, 4, '*'))
say 'reverse' c2x(reverse(s))
say 'pos' pos(b, s) pos('60 82 61'x, s) lastpos(a, a || 'x' || a)
say 'translate' c2x(translate('ab' || '8281'x))
say 'strip' c2x(strip(dbblank || 'a ' || dbblank, , dbblank))
say 'space' c2x(space('x' || dbblank || dbblank || 'y', 1, dbblank))
say 'compare' compare(s, a || 'q')
say 'datatype' datatype(a || b, 'D') datatype(s, 'D') datatype(s, 'C') datatype('abc', 'C')
call check "x = substr('ab' || '82'x, 1, 1)"
call check "x = length('82'x)"
call check "x = left('a', 2, 'xy')"
call check "x = copies('82'x, 2)"
options 'noexmode'
say 'again bytes' length(s) words('x' || dbblank || 'y')
exit

check:
  signal on syntax name caught
  interpret arg(1)
  say 'no error'
  return
caught:
  say 'error' rc
  return
