local n = tonumber(arg[1]) or 2800000
local kinds = {'beta', 'gamma', 'delta', 'epsilon', 'zeta'}
local rec = {}
for j = 1, 1000 do
  rec[j] = 'key' .. j .. '=v' .. (j * 7) .. ';alpha' .. j .. ' ' .. kinds[j % 5 + 1] .. ' rest of record ' .. j
end
local total, betas, j = 0, 0, 0
for i = 1, n do
  j = j + 1
  if j > 1000 then j = 1 end
  local key, value, w1, w2, rest = rec[j]:match('^([^=]*)=([^;]*);(%S*) (%S*) (.*)$')
  total = total + #key + #value + #w1 + #rest
  if w2 == 'beta' then betas = betas + 1 end
end
print(total .. ' ' .. betas)
