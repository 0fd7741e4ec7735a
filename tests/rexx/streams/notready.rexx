/* NOTREADY with SIGNAL ON and CALL ON; the result is complete before the trap */
call charout 'data.txt', 'abc'
call charout 'data.txt'
call on notready
got = charin('data.txt', 1, 10)
say 'got' got
signal on notready name eof
do forever
  line = linein('data.txt')
  say 'line' line
end
eof:
say 'eof at line' sigl condition('D') stream('data.txt', 'D')
exit
notready:
say 'call on' condition('D')
return
