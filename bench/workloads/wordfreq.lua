local vocab = {}
for w in string.gmatch('the Quick brown fox jumps over The lazy dog and a cat sat on mat'
    .. ' while rain fell In spain mainly plain of Old town river stone'
    .. ' tree bird song light dark night day sun moon star sea wind', '%S+') do
  vocab[#vocab + 1] = w
end
local nv = #vocab
local x = 1
local count = {}
local distinct, total = 0, 0
for line = 1, 20000 do
  local text = ''
  for k = 1, 8 do
    x = (x * 421 + 1663) % 7875
    text = text .. ' ' .. vocab[x % nv + 1]
  end
  text = string.upper(text)
  for w in string.gmatch(text, '%S+') do
    local c = count[w] or 0
    if c == 0 then distinct = distinct + 1 end
    count[w] = c + 1
    total = total + 1
  end
end
local most = 0
for _, v in ipairs(vocab) do
  local c = count[string.upper(v)] or 0
  if c > most then most = c end
end
print(total .. ' ' .. distinct .. ' ' .. most .. ' ' .. (count['THE'] or 0))
