say 'before'
x = 1 +
