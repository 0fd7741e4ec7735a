/* RETURN from inside the structures of a routine: the value comes back, the
   routine's loops are dropped and the caller's loops, RESULT and SIGL stay
   right. */
say inGroup() inLoop(4) inSelect(2) inSelect(7) inInterpret(3) inNested()
say 'forever' inForever() 'until' inUntil()
do i = 1 to 5
  if inLoop(i) > 2 then leave
  say 'pass' i
end
say 'left at' i
do i = 1 to 3
  do j = 1 to 3
    if inLoop(j) = 2 then iterate i
    say i j
  end
end
call giveBack
say 'result' result 'sigl' sigl
call giveNothing
say 'after a routine without a value, RESULT is' symbol('RESULT')
call giveBack
interpret 'call giveNothing'
say 'and after one called by INTERPRET' symbol('RESULT')
call inInterpret 2
say 'interpret result' result
say 'recursion' count(30)
exit
inGroup: do; do; return 'group'; end; end
inLoop: procedure
  parse arg n
  do j = 1 to 10
    do k = 1
      if j = n then return j * k
      leave
    end
  end
  return 'none'
inSelect: procedure
  arg v
  select
    when v = 2 then do
      return 'two'
    end
    otherwise
      do 2
        return 'other' v
      end
  end
inInterpret: procedure
  parse arg stop
  interpret 'do i = 1 to 5; if i = stop then return "interpret" i; end'
  return 'not reached'
inNested: procedure
  return inner() + 1
inner: procedure
  do 3
    select
      when 1 then interpret 'do; return 41; end'
    end
  end
inForever: procedure
  n = 0
  do forever
    n = n + 1
    if n = 6 then return n
  end
inUntil: procedure
  do m = 1 until m > 100
    if m // 7 = 0 then return m
  end
giveBack: return 'given'
giveNothing: return
count: procedure
  parse arg n
  if n = 0 then return 0
  return 1 + count(n - 1)
