/* Variables known only to interpreted code are found by name */
interpret 'q1 = 5; say q1'
interpret 'q2. = 1; q2.x = 7; say q2.x q2.y'
say value('Q1') value('Q2.X') value('q2.zz') symbol('Q1') symbol('QQQ')
interpret 'drop q1; say q1'
interpret 'k9 = "t"; q2.k9 = "via tail"; say q2.t q2.k9'
call p1
interpret 'say q3 q2.x'
say value('novar', 'new') value('novar')
interpret 'say novar'
exit
p1: procedure
  interpret 'q3 = "inner"; say q3 q2.x'
  return
