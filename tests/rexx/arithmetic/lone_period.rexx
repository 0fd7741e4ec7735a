/* A lone period is not a number. */
say '.5' + 0
say '.' + 0
