/* Reading standard input to its end with LINES and LINEIN, then PULL */
n = 0
do while lines() > 0
  n = n + 1
  say n':' linein()
  if n = 2 then leave
end
say 'chars' charin(, , 3)
do while lines('STDIN') > 0
  say 'rest' linein('STDIN')
end
say lines() '['linein()']' stream('STDIN', 'D')
