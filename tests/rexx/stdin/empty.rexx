/* Standard input from /dev/null */
say lines() chars() '['linein()']' stream('STDIN', 'D')
parse pull xv
say '['xv']'
