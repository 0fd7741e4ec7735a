/* OPTIONS words, SAY and comparisons under EXMODE */
lead = '82'x; dbblank = '8140'x
/* ETMODE: a lead byte takes the quote after it into the string. */
text = "x = '" || lead || "''"
options 'etmode exmode'
interpret text
say 'etmode' c2x(x)
options 'noexmode'
interpret text
say 'etmode stays' c2x(x) length(lead) /* no EXMODE check without it */
options 'exmode'
say 'equal' (dbblank || 'a' || dbblank == ' a') ('a' = dbblank || 'a  ') ('a' == 'a' || dbblank)
say 'order' ('8260'x < '8261'x) ('b' > 'a' || dbblank)
call check "say 'a' || lead"
call check "x = ('a' || lead = 'a')"
call check "x = ('a' || lead == 'a')"
call check "say 'fine'"
options 'NOEXMODE noetmode'
say 'plain' length(lead || 'x') ('a' = dbblank || 'a')
exit

check:
  signal on syntax name caught
  interpret arg(1)
  say 'no error'
  return
caught:
  say 'error' rc
  return
