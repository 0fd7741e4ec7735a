/* An unknown DATATYPE type is error 40; an empty string is not checked. */
say datatype('', 'Q')
say datatype('ab', 'Q')
