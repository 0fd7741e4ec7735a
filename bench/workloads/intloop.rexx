/* Integer loop: sum of i*i // 7 for i = 1 to n. */
numeric digits 14
n = 1000000
s = 0
do i = 1 to n
  s = s + i * i // 7
end
say s
