/* Queue n lines, then pull them all. */
parse arg n .
do i = 1 to n
  queue 'line' i
end
t = 0
do queued()
  pull . k
  t = t + length(k)
end
say t
