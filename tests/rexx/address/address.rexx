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
exit
sub:
  address other
  return
