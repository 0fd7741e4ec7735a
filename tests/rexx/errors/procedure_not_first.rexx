call sub
exit
sub: nop
  procedure
