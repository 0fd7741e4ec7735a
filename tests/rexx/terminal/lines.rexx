/* SAY writes LF-ended lines; PULL reads the terminal when the queue is empty:
   carriage returns dropped, long lines whole, end of input gives ''. */
say
say ''
say 'a' || '0d'x || 'b'
parse pull a
say '['a']' length(a)
parse pull v
say '['v']'
parse pull c
say length(c) left(c, 3) right(c, 3)
parse pull d
say '['d']'
parse pull e
say '['e']'
queue 'from queue'
parse pull f
say f
