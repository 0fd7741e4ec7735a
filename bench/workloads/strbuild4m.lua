local n = tonumber(arg[1]) or 4000000
local src = 'the quick brown fox jumps over 0123456789 lazy dogs'
local map = {}
for d = 0, 9 do map[tostring(d)] = string.char(65 + d) end
local line = ''
local lines, hits, total, last, k = 0, 0, 0, '', 0
for i = 1, n do
  k = k + 1
  if k > 45 then k = 1 end
  line = line .. src:sub(k, k + 5)
  if k == 45 then
    local t = line:gsub('%d', map)
    local p = t:find('ABC', 1, true) or 0
    if p > 0 then hits = hits + 1 end
    total = total + #t + p + (t:find('zy d', p + 1, true) or 0)
    last = t:sub(100, 119)
    lines = lines + 1
    line = ''
  end
end
print(lines .. ' ' .. hits .. ' ' .. total .. ' [' .. last .. ']')
