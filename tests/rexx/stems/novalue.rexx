/* NOVALUE: unset tails do not raise it, a dropped compound does */
signal on novalue
b.x = 'ok'
say b.x b.X
a. = 5
drop a.1
say a.2
say a.1
exit
novalue:
say 'NOVALUE' condition('D') 'line' sigl
