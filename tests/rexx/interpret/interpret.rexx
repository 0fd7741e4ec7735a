/* INTERPRET: assignments, loops, nested INTERPRET, variables shared. */
a = 1
interpret 'b = a + 1'
say b
interpret 'do i = 1 to 3; a = a * 2; end'
say a i
cmd = 'say "interpreted" a'
interpret cmd
interpret 'interpret "c = 42"'
say c
v = 'x'
interpret v '= 7'
say x
interpret ''
say 'empty ok'
do i = 1 to 3
  interpret 'if i = 2 then say "two"'
end
call r
say 'back' result
interpret 'exit 3'
say 'not reached'
r: interpret 'return 9'
