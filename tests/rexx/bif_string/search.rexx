/* POS against a plain search by SUBSTR: needles of 1 to 20 characters at
   the start, the end and nowhere, after many near misses, from a start
   position; and TRANSLATE of every length around its groups of four. */
failed = 0
hays = 'abcabcabd' copies('a', 40)'b' copies('xy', 30)'xyz' 'q' ''
needles = 'a b d abd q xyz xyx aab' copies('a', 12)'b' copies('a', 16) copies('a', 17) copies('a', 20)'b' copies('xy', 9),
  copies('xy', 8)'z' copies('xy', 8)'xz' 'ab'
do h = 1 to words(hays) + 1
  hay = word(hays, h)
  do k = 1 to words(needles)
    needle = word(needles, k)
    do start = 1 to 3
      failed = failed + expect(needle 'in' hay 'from' start, pos(needle, hay, start), search(needle, hay, start))
    end
    failed = failed + expect(needle 'in' hay, pos(needle, hay), search(needle, hay, 1))
  end
end
failed = failed + expect('binary', pos('00'x, 'ab'x'0001'x, 2) pos('0002'x, '00010002'x), '2 3')
s = ''
do n = 0 to 11
  failed = failed + expect('translate' n, translate(s, '0123456789', 'abcdefghij'), search2(s))
  s = s || d2c(97 + n // 12)
end
say 'failed' failed
exit

search: procedure
  parse arg needle, hay, start
  if needle == '' then return 0
  do i = start to length(hay) - length(needle) + 1
    if substr(hay, i, length(needle)) == needle then return i
  end
  return 0
search2: procedure
  parse arg s
  t = ''
  do i = 1 to length(s)
    c = substr(s, i, 1)
    if c << 'k' then t = t || c2d(c) - 97
    else t = t || c
  end
  return t
