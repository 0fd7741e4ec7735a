/* CR LF */
say 'a'
say 'b'
