/* Pi to 1,000 places by Machin's formula at NUMERIC DIGITS 1010, 500 times:
   pi = 16 * arctan(1/5) - 4 * arctan(1/239), the series summed until a term
   falls below 1E-1012. Prints the first digits and places 951 to 1000. */
numeric digits 1010
do 500
  pi = 16 * arctan(5) - 4 * arctan(239)
end
say left(pi, 8) substr(pi, 953, 50)
exit

arctan: procedure
  parse arg x
  x2 = x * x
  term = 1 / x
  sum = term
  n = 1
  do k = 1 while term > 1E-1012
    term = term / x2
    n = n + 2
    if k // 2 then sum = sum - term / n
    else sum = sum + term / n
  end
  return sum
