/* Clauses of interpreted text: names and literals new to the program come
   from the text's own pool. */
trace a
interpret "nv.k = 'new' 12 nv; say nv.k.3 '0A'x '4142'x; call xx 1, 'q'; signal on error name zz"
interpret 'do j = 1 to 1; say j + 0.5; end j'
exit
xx: return
zz:
