/* FORMAT of an empty string is error 40. */
say format(' 1 ')
say format('')
