say 'before'
say 'after'
