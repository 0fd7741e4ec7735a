/* Whole-number control variables at the DIGITS limits: stepping past the
   largest whole number, negative steps, FUZZ in the TO test, DIGITS changed
   in the body, and a control variable held elsewhere as well. */
do i = -999999997 by -1 for 4
  say i
end
numeric digits 3
do i = 997 by 2 for 3
  say i
end
numeric digits 9
numeric fuzz 7
do i = 98 to 101
  say i
end
numeric fuzz 0
do i = 1 to 30 by 10
  numeric digits 1
  say i
  numeric digits 9
end
do i = 1 to 3
  held = i
  say i held
end
say i held
