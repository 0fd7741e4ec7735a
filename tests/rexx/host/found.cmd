say 'found.cmd ran'
