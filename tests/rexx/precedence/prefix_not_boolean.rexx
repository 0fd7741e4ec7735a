x = ' 1'
say \x
