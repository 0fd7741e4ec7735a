/* Interactive tracing: Enter runs one clause and pauses again; a typed
   line runs at once and the pause asks again; = runs the traced clause
   again; an error in a typed line is reported and not trapped. */
signal on syntax
x = 1
trace ?r
x = x + 1
say 'x is' x
y = 5
say 'end' y
exit
syntax: say 'trapped' rc
