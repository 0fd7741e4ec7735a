/* A label inside INTERPRET text is error 47 when reached */
interpret 'say "in"; lab: say "no"'
say 'not reached'
