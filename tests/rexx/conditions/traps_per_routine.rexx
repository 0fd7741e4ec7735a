/* A routine's traps do not survive its return; FAILURE goes to an ERROR
   trap when FAILURE itself is off; a CALL ON handler runs after the clause
   that raised the condition, in the routine running then. */
call settrap
say 'trap after return:' condition('S')
signal on error
'exit 127'
say 'not reached'
error:
say 'failure as error:' condition('C') rc
n = 0
call on error name count
x = cmd('exit 1') cmd('exit 2')
say 'handler ran' n 'times'
exit
settrap:
  signal on syntax
  return
count:
  n = n + 1
  return
cmd:
  address cmd arg(1)
  return rc
