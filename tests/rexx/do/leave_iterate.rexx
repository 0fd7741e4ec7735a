/* LEAVE and ITERATE, with and without names, through groups and SELECT. */
out = ''
do i = 1 to 3
  do j = 1 to 3
    if j = 2 then iterate i
    if i = 3 then leave i
    out = out i'.'j
  end
end
say 'named:' out 'i='i 'j='j
out = ''
do i = 1 to 5
  select
    when i = 2 then iterate
    when i = 4 then leave
    otherwise out = out i
  end
end
say 'select:' out i
out = ''
do i = 1 to 5
  do
    if i = 3 then leave
    out = out i
  end
end
say 'group:' out i
out = ''
do 2
  do k = 1 to 2
    out = out k
    leave k
  end
end
say 'inner:' out
do i = 1 to 2
  do j = 1 to 2
    leave i
  end
  say 'not reached'
end
say 'outer' i j
n = 0
do forever
  n = n + 1
  if n < 3 then iterate
  leave
end
say 'forever' n
