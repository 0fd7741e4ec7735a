/* a routine's settings do not leak to the caller */
numeric digits 5
call sub
say 1/3
exit
sub: numeric digits 12; return
