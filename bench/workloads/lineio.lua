local f = 'lineio.tmp'
local n = 2000000
local out = io.open(f, 'w')
for i = 1, n do out:write('line number ', i, '\n') end
out:close()
local count, total = 0, 0
for line in io.lines(f) do count = count + 1; total = total + #line end
print(count .. ' ' .. total)
