/* Build one string of n pieces with x = x || y. */
parse arg n .
x = ''
y = 'abc'
do i = 1 to n
  x = x || y
end
say length(x)
