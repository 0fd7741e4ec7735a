/* String building, slicing, TRANSLATE and POS: 4 million appends of slices
   of a source string, made into lines of 45 pieces; each line is
   translated, searched and sliced. */
parse arg n .
if n = '' then n = 4000000
src = 'the quick brown fox jumps over 0123456789 lazy dogs'
line = ''
lines = 0
hits = 0
total = 0
last = ''
k = 0
do i = 1 to n
  k = k + 1
  if k > 45 then k = 1
  line = line || substr(src, k, 6)
  if k = 45 then do
    t = translate(line, 'ABCDEFGHIJ', '0123456789')
    p = pos('ABC', t)
    if p > 0 then hits = hits + 1
    total = total + length(t) + p + pos('zy d', t, p + 1)
    last = substr(t, 100, 20)
    lines = lines + 1
    line = ''
  end
end
say lines hits total '['last']'
