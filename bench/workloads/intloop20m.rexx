/* Integer loop: sum of (i // 1000) squared, // 7, for i = 1 to n (the
   argument, 20 M when absent; the scaling check runs it at n and 10 n). */
parse arg n
if n = '' then n = 20000000
s = 0
do i = 1 to n
  r = i // 1000
  s = s + r * r // 7
end
say s
