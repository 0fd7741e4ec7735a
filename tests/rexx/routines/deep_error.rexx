/* An error deep in recursive routines, inside a loop, a SELECT and an
   INTERPRET: the failing clause, the message and the clause of every
   routine call it leaves. */
say 'start'
x = down(3)
say 'not reached'
exit
down: procedure
  parse arg n
  if n > 0 then do i = 1 to 2
    select
      when i = 1 then return down(n - 1)
    end
  end
  interpret 'return 1 +' "'x'"
