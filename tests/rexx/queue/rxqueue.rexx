/* RXQUEUE: Get, Set, Create, Delete; lines stay with their queue. */
say rxqueue('Get')
call rxqueue 'Create', 'MYQ'
say rxqueue('set', 'myq') rxqueue('get')
queue 'in myq'
say queued()
say rxqueue('S', 'SESSION') queued()
say rxqueue('s', 'myq') queued()
pull line; say line
made = rxqueue('Create')
say (length(made) > 0) (made \== 'SESSION')
say rxqueue('Create', 'Named1') rxqueue('delete', 'NAMED1')
say rxqueue('Delete', 'NOSUCH')
say rxqueue('delete', made)
/* Deleting the active queue leaves its name active. */
call rxqueue 'Create', 'GONE'
call rxqueue 'Set', 'gone'
say rxqueue('Delete', 'GONE') rxqueue('Get')
call rxqueue 'set', 'session'
/* LINEOUT and LINEIN on the QUEUE: stream. */
call lineout 'QUEUE:', 'through the stream'
say queued()
say linein('QUEUE:')
/* Lines cannot go to a queue that does not exist. */
call rxqueue 'Set', 'NEVERMADE'
queue 'lost'
