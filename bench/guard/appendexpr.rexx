/* Build one string of n pieces with x = x || expression (here a function
   result and a literal). */
parse arg n .
x = ''
y = 'abcdef'
do i = 1 to n
  x = x || substr(y, 2, 3) || '.'
end
say length(x)
