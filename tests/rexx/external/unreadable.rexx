/* An external program that cannot be read (an empty file) is error 3 in the
   callee; the caller's variables are untouched by its failed start */
x = 'kept'; s.1 = 'one'; s.2 = copies('two', 50)
signal on syntax
call empty
exit
syntax:
say 'error' rc x s.1 length(s.2)
y = 'new'
say y x
