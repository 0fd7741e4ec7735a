/* prefix operators stack to any depth, innermost first */
say - + - 3 - -2 (\0) -(-1)
say -+-(-+2)
say \\\1
x = 1; say -x (\x)
interpret 'say' copies('-', 300000) || '7 (' || copies('\', 300001) || '0)'
interpret 'say' copies('- +', 150001) || '7'
