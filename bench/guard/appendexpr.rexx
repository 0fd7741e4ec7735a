/* Build one string of n pieces with x = x || expression (here a function
   result). Not in the guard's list: its cost still grows with the length of
   x (each step copies x), see bench/complexity_guard.sh. */
parse arg n .
x = ''
y = 'abcdef'
do i = 1 to n
  x = x || substr(y, 2, 3)
end
say length(x)
