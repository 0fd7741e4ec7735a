/* Integer loop: sum of (i // 1000) squared, // 7, for i = 1 to n. */
n = 20000000
s = 0
do i = 1 to n
  r = i // 1000
  s = s + r * r // 7
end
say s
