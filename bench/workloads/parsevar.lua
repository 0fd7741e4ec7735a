local total, names = 0, 0
for i = 1, 500000 do
  local rec = 'id ' .. i .. ' name=user' .. i .. ' score: ' .. (i % 97) .. ' end'
  local id, name, score = rec:match('^%S+ (%S+) [^=]*=(%S+) [^:]*: (%S+)')
  total = total + tonumber(score)
  if #name > 8 then names = names + 1 end
end
print(total .. ' ' .. names)
