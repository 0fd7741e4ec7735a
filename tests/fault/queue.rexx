/* The external data queue: lines, counts and named queues. */
do i = 1 to 20
  queue 'line' i copies('-', 20)
end
push 'first'
say queued()
pull head
say head
do queued()
  parse pull line
end
say line
name = rxqueue('Create')
old = rxqueue('Set', name)
queue 'in the new queue'
say queued()
call rxqueue 'Set', old
say rxqueue('Delete', name)
