/* An untrapped error in a routine, inside INTERPRET, ends the program. */
call sub
exit
sub:
  interpret "x = 1 / 0"
