trace off
trace n
trace
say 'traced nothing'
trace 'x'
