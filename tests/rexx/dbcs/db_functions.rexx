/* The DB functions with code page 932 */
a = '8260'x; b = '8261'x
w = dbtodbcs('A1')
say 'todbcs' c2x(w) 'back' dbtosbcs(w)
say 'todbcs blank' c2x(dbtodbcs(' a~'))
say 'tosbcs katakana' c2x(dbtosbcs('8341'x)) c2x(dbtodbcs('b1'x))
say 'dbleft' dbleft(a || 'B', 1, '*') c2x(dbleft('AB', 5, b))
say 'dbright' dbright('B' || a, 1, '*') c2x(dbright('AB', 5, b))
say 'dbcenter' dbcenter('AB', 5, '*') dbcenter(a || b, 2, '*')
say 'dbrleft' c2x(dbrleft('A' || b || 'C', 2)) '['dbrleft('ABC', 4)']'
say 'dbrright' '['dbrright('ABC', 5)']' dbrright('ABC', 0) c2x(dbrright('A' || b || 'C', 2))
say 'dbwidth' dbwidth('ABC') dbwidth(a || 'B', 'n')
say 'dbvalidate' dbvalidate(a || 'x') dbvalidate('x' || '82'x) dbvalidate('abc', 'C')
say 'unchanged' dbadjust('a b', 'R') dbbracket('ab') dbunbracket('ab')
call check "x = dbwidth('82'x)"
call check "x = dbleft('abc', -1)"
call check "x = dbleft('abc', 2, '**')"
call check "x = dbleft('abc', 2, ' ', 'Q')"
call check "x = dbadjust('abc', '')"
call check "x = dbvalidate('abc', 'x')"
call check "x = dbtosbcs('a' || '82'x)"
exit

check:
  signal on syntax name caught
  interpret arg(1)
  say 'no error'
  return
caught:
  say 'error' rc
  return
