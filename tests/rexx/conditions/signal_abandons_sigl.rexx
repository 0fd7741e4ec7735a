/* A SIGNAL out of an expression whose pending operand is SIGL's or RC's
   value: the operand goes before SIGL and RC take their new values */
signal on novalue
call r
i = sigl undefined
say 'not reached'
exit
novalue:
say 'novalue at' sigl
signal on syntax
call r
j = rc sigl abs(sigl, rc (1 + 'a'))
say 'not reached'
exit
syntax:
say 'syntax' rc 'at' sigl
signal on syntax name again
k = rc sigl (rc + 'b')
exit
again:
say 'again' rc 'at' sigl
do n = 1 to 3; x = copies('y', 100) n; end
say x
exit
r: return 0
