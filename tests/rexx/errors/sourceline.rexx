/* SOURCELINE: the line count, lines read again from the source, and
   error 40 outside 1 to the count. */
say sourceline()
say sourceline(1)
say '['sourceline(4)']'
say sourceline(sourceline())
signal on syntax name bad1
say sourceline(0)
bad1: say 'SOURCELINE(0) raises' rc
signal on syntax name bad2
say sourceline(sourceline() + 1)
bad2: say 'past the end raises' rc
