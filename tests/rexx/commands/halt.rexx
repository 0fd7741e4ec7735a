/* A halt request trapped by SIGNAL ON HALT: here the halt comes from the
   command processor sending the break signal to nrexx itself. */
signal on halt
'kill -INT $PPID'
do i = 1 to 1000000
  nop
end
say 'not reached'
halt:
say 'halt trapped:' condition('C')
