local syl = 'babebibobucacecicocudadedidodufafefifofugagegigoguhahehihohujajejijojukakekikokulalelilolumame'
local x = 1
local count = {}
local distinct, total = 0, 0
for line = 1, 250000 do
  local text = ''
  for k = 1, 8 do
    x = x * 937 % 999983
    local a = x % 47 * 2
    local b = x // 47 % 47 * 2
    local c = x // 2209 % 47 * 2
    text = text .. ' ' .. syl:sub(a + 1, a + 2) .. syl:sub(b + 1, b + 2) .. syl:sub(c + 1, c + 2)
  end
  text = string.upper(text)
  for w in string.gmatch(text, '%S+') do
    local n = count[w] or 0
    if n == 0 then distinct = distinct + 1 end
    count[w] = n + 1
    total = total + 1
  end
end
local most = 0
for a = 0, 92, 2 do
  for b = 0, 92, 2 do
    for c = 0, 92, 2 do
      local w = string.upper(syl:sub(a + 1, a + 2) .. syl:sub(b + 1, b + 2) .. syl:sub(c + 1, c + 2))
      local n = count[w] or 0
      if n > most then most = n end
    end
  end
end
print(total .. ' ' .. distinct .. ' ' .. most .. ' ' .. (count['BABABA'] or 0))
