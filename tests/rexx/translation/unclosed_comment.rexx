say 'never'
/* this comment
is not closed
