local n = tonumber(arg[1]) or 8000000
local f = 'lineio8m.tmp'
local out = io.open(f, 'w')
for i = 1, n do out:write('rec ', i, ' of ', i % 7, '\n') end
out:close()
local count, words, chars = 0, 0, 0
for line in io.lines(f) do
  count = count + 1
  for _ in line:gmatch('%S+') do words = words + 1 end
  chars = chars + #line
end
print(count .. ' ' .. words .. ' ' .. chars)
