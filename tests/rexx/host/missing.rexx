say 'not run'
