/* ADDRESS: setting, swapping, VALUE, and routine isolation. */
say address()
address ksh
say address()
address
say address()
address
say address()
address value 'my' || 'env'
say address()
address 'lower'
say address()
e = 'abc'
address (e)
say address()
call sub
say address()
/* a command for one environment leaves the current one alone */
address cmd 'exit 5'
say rc address()
address ksh 'exit 6'
say address()
exit
sub:
  address other
  return
