/* An exponent of ten digits makes the string not a number. */
say '1E999999999' + 0
say '1E1000000000' + 0
