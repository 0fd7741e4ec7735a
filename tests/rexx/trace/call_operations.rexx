/* A clause expression that starts with a function call, traced: by TRACE R
   and TRACE I, and with intermediates switched on by a call within the
   first or the second call's arguments. */
trace r
x = f(2) + f(3)
trace i
x = f(2) * f(3)
trace o
x = f(2, trace('I')) - f(3)
trace o
x = f(2) + f(3, trace('I'))
trace o
say x
exit
f: return arg(1)
