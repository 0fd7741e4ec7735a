local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
local times = tonumber(arg[1]) or 50
local s = 0
for _ = 1, times do s = s + fib(27) end
print(s)
