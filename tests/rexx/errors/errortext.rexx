/* ERRORTEXT: texts of error numbers 0 to 99; anything else is error 40. */
say '['errortext(0)']'
say errortext(42)
say errortext(24)
say '['errortext(77)']'
signal on syntax name bad1
say errortext(100)
bad1: say 'ERRORTEXT(100) raises' rc
signal on syntax name bad2
say errortext(-1)
bad2: say 'ERRORTEXT(-1) raises' rc
