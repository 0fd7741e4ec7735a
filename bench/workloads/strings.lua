local n = 200000
local total, count, acc = 0, 0, ''
for i = 1, n do
  local s = 'k' .. i .. '-' .. (i * 3)
  total = total + #s
  if s:sub(2, 2) == '7' then count = count + 1 end
  if i % 1000 == 0 then acc = acc .. s:sub(1, 4) end
end
print(total .. ' ' .. count .. ' ' .. #acc .. ' ' .. acc:sub(1, 12))
