/* Transfers that leave or re-enter routines, many times over: a SIGNAL
   inside a routine, a trapped error inside an expression, and
   EXIT from deep inside nested calls, loops and an INTERPRET. Each routine
   keeps its own settings and the caller's come back. */
numeric digits 12
say 'goto' hops(3000)
say 'traps' retries(2000)
say 'checks' isnum(1) isnum('a') isnum(2) isnum('b')
say 'digits' digits() 'address' address()
say 'nested' nest(1)
say 'not reached'
exit
hops: procedure
  parse arg n
  numeric digits 5
  k = 0
again:
  k = k + 1
  select
    when k < n then do j = 1 to 2
      if j = 2 then signal again
    end
    otherwise nop
  end
  return k digits() j
retries: procedure
  parse arg n
  address other
  got = 0
  i = 0
next:
  i = i + 1
  if i > n then return got address() condition('D')
  signal on syntax name failed
  x = i + 1 / (i - i)
  say 'not reached'
failed:
  got = got + 1
  signal next
isnum: procedure
  signal on syntax name no
  x = arg(1) + 0
  return 1
no: return 0
nest: procedure
  parse arg d
  numeric digits 20
  if d < 25 then do 2
    call nest d + 1
  end
  do j = 1 to 3
    if j = 2 then interpret 'say "exit at" d j digits(); exit 7'
  end
