say 1 + 'a'
