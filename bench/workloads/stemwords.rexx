/* Word counts in a stem: 2,000,000 words built from three syllables each
   (about 100,000 distinct keys), counted by their upper-case spelling. */
syl = 'babebibobucacecicocudadedidodufafefifofugagegigoguhahehihohujajejijojukakekikokulalelilolumame'
x = 1
count. = 0
distinct = 0
total = 0
do line = 1 to 250000
  text = ''
  do k = 1 to 8
    x = x * 937 // 999983
    text = text substr(syl, x // 47 * 2 + 1, 2) || substr(syl, x % 47 // 47 * 2 + 1, 2) ,
      || substr(syl, x % 2209 // 47 * 2 + 1, 2)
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
do a = 1 to 93 by 2
  do b = 1 to 93 by 2
    do c = 1 to 93 by 2
      w = translate(substr(syl, a, 2) || substr(syl, b, 2) || substr(syl, c, 2))
      if count.w > most then most = count.w
    end
  end
end
say total distinct most count.BABABA
