/* CALL ON ERROR and FAILURE: the handler runs after the clause; RESULT is kept. */
call on error
result = 'kept'
'exit 1'
say 'after first' rc
call on failure name fail
'exit 127'
say 'after failure'
call off error
'exit 2'
say 'no handler' rc
say result
exit
error:
  say 'error handler: rc' rc condition('C') condition('I') condition('S')
  return 'ignored'
fail:
  say 'failure handler' condition('C')
  return
