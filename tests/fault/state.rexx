/* Variables by name, exposure, templates, messages and dates. */
do i = 1 to 8
  interpret 'v.'i '= i * i'
end
call total
say value('v.8') symbol('v.9') symbol('nosuch')
drop v.3
say v.3 left(errortext(40), 20) (length(date('L')) > 5)
parse value 'alpha=1;beta=22;gamma=333' with 'beta=' b ';' . '=' g
say b g datatype(g, 'W') x2d('FF') d2c(65) b2x('1010')
list = ''
do w = 1 to words('one two three four')
  list = word('one two three four', w) list
end
say strip(list) wordpos('two', list) translate(list, '0', 'o')
exit

total: procedure expose v.
  t = 0
  do k = 1 to 8
    t = t + v.k
  end
  say 'total' t
  return
