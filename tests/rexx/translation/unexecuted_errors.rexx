/* Clauses in error are translated and only raise their error when run */
say 'start'
if 0 then do
  3 = 4
  x ==
  call
  say (((
  drop 1
  end end
say 'middle'
signal over
say '12 3'x
over:
say 'end'
exit
select; when a then nop
