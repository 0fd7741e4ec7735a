/* ADDRESS name command sets the environment for that one command only, also
   when evaluating the command raises a condition that SIGNAL ON catches. */
say address()
signal on syntax
address foo 'x' || (1 + 'a')
exit
syntax: say 'syntax' rc address()
call sub; say 'after sub' address()
signal on novalue
address bar 'y' undefined
exit
novalue: say 'novalue' address()
exit
sub: signal on syntax name s2; address bar 'y' || 1 / 0
s2: say 'in sub' address(); return
