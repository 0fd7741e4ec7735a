local n = 20000000
local s = 0
for i = 1, n do
  local r = i % 1000
  s = s + r * r % 7
end
print(s)
