/* Counts typed at a pause: trace 2 skips two pauses, trace -2 hides two
   clauses; TRACE in the program has no effect while it is debugged. */
trace ?a
a = 1
b = 2
c = 3
trace n
d = 4
e = 5
f = 6
g = 7
say trace()
