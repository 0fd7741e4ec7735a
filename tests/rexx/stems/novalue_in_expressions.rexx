/* NOVALUE signalled from deep inside expressions, many times over */
i = 0
again:
signal on novalue name again
i = i + 1
if i > 40 then do; say 'done' i; exit; end
x = 1 + (2 * (3 + f(4, (5 || undefined))))
exit
f: return arg(1)
