/* Scanner cases seen through output */
a = 2; b = 3
say (a > = b) (a < > b) (a \ = = b) (a >,
  = b)
say a/* no blank */b a /* blank */ b
say 'ab'x 'it''s' "say ""hi""" '41 42'x '0100 0001'b
say 1E5 + 0 .5e-3 * 2 12abc
x = 'ab'xyz
say x
say a,
  + b
/* a comment
   over /* nested */ several
   lines */ say 'after comment'
