l = 'a +b'
drop (l)
