/* TRACE() inside x = x || expression: tracing starts part-way, and traces
   as it would for any other expression */
x = 'ab'
x = x || trace('I') || 'cd'
x = x || left('EF', 1)
trace o
say x
