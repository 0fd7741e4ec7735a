/* An untrapped error: the failing clause, the message, then the clause of
   each routine and INTERPRET the error leaves, innermost first. */
say 'start'
call outer 1
say 'not reached'
exit
outer:
  interpret 'x = 1; y = inner(x)'
  return
inner: procedure
  return 1 / (arg(1) - 1)
