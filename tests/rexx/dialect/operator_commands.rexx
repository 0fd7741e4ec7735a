/* A clause of a symbol and an operator with no "=" right after it is a
   command, also when the token after the operator was looked at to tell
   "x op= e" from it. */
echo = 'echo'; w = ' word'
echo ||' string'
echo ||w
echo || w'-'w
echo'' 'abutted'
n = 5
n +=1; say n
n ||=2; say n
signal on syntax
echo +1
exit
syntax: say 'error' rc 'line' sigl
