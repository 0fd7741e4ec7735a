local n = 2000000
local c = 0
for round = 1, 9 do
  local flag = {}
  local i = 2
  while i * i <= n do
    if flag[i] ~= 0 then
      for j = i * i, n, i do flag[j] = 0 end
    end
    i = i + 1
  end
  c = 0
  for i = 2, n do
    if flag[i] ~= 0 then c = c + 1 end
  end
end
print(c)
