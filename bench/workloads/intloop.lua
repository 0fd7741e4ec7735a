local n = 1000000
local s = 0
for i = 1, n do
  s = s + i * i % 7
end
print(s)
