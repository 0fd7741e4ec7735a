/* Internal function calls: a million calls of a one-line function. */
s = 0
do i = 1 to 1000000
  s = s + f(i)
end
say s
exit
f: return arg(1) // 3
