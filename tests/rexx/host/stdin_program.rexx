/* Run as "nrexx - a  b": the program comes from standard input. */
parse source system how name
say system how name '['arg(1)']'
say 'PULL finds the end of input: ['linein()']' lines()
say 1 / 0
