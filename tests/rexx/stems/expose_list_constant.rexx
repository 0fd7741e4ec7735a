l = 'a 3b'
call p
exit
p: procedure expose (l)
return
