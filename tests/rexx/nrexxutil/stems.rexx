/* SysStemSort (order, case, range of items and columns; equal items keep
   their order), SysStemCopy, SysStemDelete and SysStemInsert. */
call RxFuncAdd 'SysLoadFuncs', 'nrexxutil', 'SysLoadFuncs'
call SysLoadFuncs
/* Items are "key tag": tags show where equal keys ended up. */
data = 'b1 a1 B1 c1 a2 A1 b2 ab1 a3'
call sorted 'plain', 'A', 'C'
call sorted 'descending', 'D', 'C'
call sorted 'ignoring case', 'A', 'I'
call sorted 'descending, ignoring case', 'D', 'I'
call sorted 'items 2 to 5', 'A', 'C', 2, 5
call sorted 'from item 6', 'D', 'C', 6
call sorted 'column 2 only', 'A', 'C', , , 2, 2
call sorted 'columns from 2', 'A', 'C', , , 2
/* Many equal keys: a stable sort leaves the tags rising. */
do i = 1 to 500; s.i = right(i // 3, 1) right(i, 3, 0); end; s.0 = 500
call SysStemSort 's.', 'A', 'C', , , 1, 1
ok = 1
do i = 2 to 500
  j = i - 1
  if word(s.j, 1) > word(s.i, 1) then ok = 0
  if word(s.j, 1) = word(s.i, 1) & word(s.j, 2) >= word(s.i, 2) then ok = 0
end
say 'stable over 500 items:' ok
drop e.; e.0 = 0
say 'empty stem:' SysStemSort('e.', 'A') e.0

/* Copy, delete and insert. */
call fill 'src.', 'one two three four'
call SysStemCopy 'src.', 'dst.'
call show 'copy all', 'dst.'
drop dst.; call fill 'dst.', 'x y'
call SysStemCopy 'src.', 'dst.', 2, 2, 2
call show 'copy 2 from 2 over 2', 'dst.'
drop dst.; call fill 'dst.', 'x y'
call SysStemCopy 'src.', 'dst.', 3, 2, , 'I'
call show 'insert from 3 at 2', 'dst.'
call SysStemCopy 'src.', 'src.', 1, 2, 2, 'I'
call show 'insert into itself', 'src.'
call fill 'src.', 'one two three four five'
call SysStemDelete 'src.', 2, 2
call show 'delete 2 from 2', 'src.'
call SysStemDelete 'src.', 3
call show 'delete the last', 'src.'
call SysStemInsert 'src.', 1, 'first'
call SysStemInsert 'src.', 4, 'end'
call show 'insert first and at the end', 'src.'
say 'dropped after delete:' symbol('src.5')

drop none.
call fill 'src.', 'a b'
call err "SysStemSort('none.')"                 /* no none.0 */
call err "SysStemSort('src.', 'X')"
call err "SysStemSort('src.', 'A', 'C', 1, 3)"  /* end beyond src.0 */
call err "SysStemSort('src.', 'A', 'C', , , 3, 2)"
call err "SysStemDelete('src.', 3)"
call err "SysStemDelete('src.', 1, 3)"
call err "SysStemInsert('src.', 4, 'x')"
call err "SysStemInsert('src.', 1)"
call err "SysStemCopy('src.', 'dst.', 4)"
call err "SysStemCopy('src.', 'dst.', 1, 1, 3)"
call err "SysStemCopy('src.', 'dst.', , , , 'X')"
bad.0 = 'many'
call err "SysStemInsert('bad.', 1, 'x')"
exit

sorted: procedure expose data
  parse arg title, order, type, first, last, firstcol, lastcol
  call fill 'v.', data
  select
    when arg(6, 'E') & arg(7, 'E') then call SysStemSort 'v.', order, type, , , firstcol, lastcol
    when arg(6, 'E') then call SysStemSort 'v.', order, type, , , firstcol
    when arg(5, 'E') then call SysStemSort 'v.', order, type, first, last
    when arg(4, 'E') then call SysStemSort 'v.', order, type, first
    otherwise call SysStemSort 'v', order, type
  end
  call show title, 'v.'
  return

fill:
  parse arg fill.stem, fill.words
  call value fill.stem'0', words(fill.words)
  do fill.i = 1 to words(fill.words)
    call value fill.stem || fill.i, word(fill.words, fill.i)
  end
  return

show:
  parse arg show.title, show.stem
  show.line = ''
  do show.i = 1 to value(show.stem'0')
    show.line = show.line value(show.stem || show.i)
  end
  say left(show.title':', 30) value(show.stem'0') '|'strip(show.line)'|'
  return

err:
  signal on syntax name err.syntax
  interpret 'err.r =' arg(1)
  say 'no error:' arg(1)
  return
err.syntax:
  say 'error' rc':' arg(1)
  return
