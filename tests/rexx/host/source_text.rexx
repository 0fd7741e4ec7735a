say 'dummy'
