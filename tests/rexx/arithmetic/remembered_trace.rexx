/* Intermediate results traced while the integer path computes them. */
r = 7
trace i
s = r * r // 7 + 1
t = s * 2 || '!'
do i = 1 to 2
  s = s + i
end
trace o
say s t
