/* Word frequency: a pseudo-random stream of words counted in a stem. */
vocab = 'the Quick brown fox jumps over The lazy dog and a cat sat on mat' ,
        'while rain fell In spain mainly plain of Old town river stone' ,
        'tree bird song light dark night day sun moon star sea wind'
nv = words(vocab)
x = 1
count. = 0
distinct = 0
total = 0
do line = 1 to 20000
  text = ''
  do k = 1 to 8
    x = (x * 421 + 1663) // 7875
    text = text word(vocab, x // nv + 1)
  end
  text = translate(text)
  do k = 1 to words(text)
    w = word(text, k)
    if count.w = 0 then distinct = distinct + 1
    count.w = count.w + 1
    total = total + 1
  end
end
most = 0
do k = 1 to nv
  w = translate(word(vocab, k))
  if count.w > most then most = count.w
end
say total distinct most count.THE
