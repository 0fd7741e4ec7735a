/* Tracing of calls: labels are shown as routines are entered under TRACE L
   and TRACE R, a routine's own TRACE setting ends at its RETURN, and a
   RETURN inside a loop is traced once. */
trace l
call a 1
say f(2)
trace r
x = f(3)
trace o
call quiet
say 'after quiet'
exit
a: procedure
  parse arg n
  return
f: procedure
  parse arg n
  do i = 1 to 3
    if i = n then return i * 10
  end
  return 0
quiet:
  trace r
  y = 1
  return
