/* Trace lines: clauses rebuilt from the image, results, intermediates,
   labels, the control variable's steps, hidden clauses and TRACE(). */
trace r
x = 1 + 2
do i = 1 to 2
  if i = 2 then say 'it''s' x\=3
end
call sub
trace i
y = f( 1,2 ) || a.i
trace l
call sub
trace a
trace -2
say 'hidden 1'
say 'hidden 2'
say 'shown' trace()
trace o
say trace()
trace ? ; say trace()
exit
sub: return
f: return arg(1)
