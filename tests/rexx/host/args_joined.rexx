/* arguments reach a command as one string */
say arg()
if arg() > 0 then say '['arg(1)']'
