/* SIGNAL VALUE names must be upper case to match */
signal value 'here'
here: say 'no'
