/* Conditions and error trapping, with trace output. */
signal on novalue
call on error
trace r
z = 1 + 2
trace o
'exit 3'
say 'rc' rc
signal on syntax name bad
say 1 / 0
exit
bad:
say 'syntax' rc errortext(rc)
say condition('C') sigl
exit
error:
say 'error raised' rc
return
novalue:
say 'novalue' condition('D')
exit
