l = 'a 3b'
drop (l)
