/* SysSleep: fractions of a second, bad arguments, and the break key
   ending a long pause with HALT. */
call RxFuncAdd 'SysLoadFuncs', 'nrexxutil', 'SysLoadFuncs'
call SysLoadFuncs
call time 'R'
say 'answer:' SysSleep(0.3)
e = time('E')
say 'slept 0.3:' (e >= 0.3 & e < 2)
call time 'R'
call SysSleep '.1'
call SysSleep 0
call SysSleep ' 2E-1 '
e = time('E')
say 'slept 0.3 more:' (e >= 0.3 & e < 2)
say 'no seconds:' try("SysSleep()")
say 'negative:' try("SysSleep(-1)")
say 'not a number:' try("SysSleep('soon')")
say 'hex:' try("SysSleep('0x10')")
say 'two arguments:' try("SysSleep(1, 2)")

/* The break key arrives 0.3 seconds into a 30-second pause. */
signal on halt
'(sleep 0.3; kill -INT $PPID) > /dev/null 2>&1 &'
call time 'R'
call SysSleep 30
say 'not reached'
exit 1
halt:
say 'halted:' condition('C') (time('E') < 10)
exit

try: procedure
  signal on syntax
  interpret 'r =' arg(1)
  return 'ok' r
syntax:
  return 'error' rc
