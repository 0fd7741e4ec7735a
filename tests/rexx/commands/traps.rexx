/* ERROR and FAILURE from commands, trapped by SIGNAL ON and CALL ON. */
signal on error
'exit 2'
say 'not reached'
error:
say 'signal on error: rc' rc condition('C') '[' || condition('D') || ']'
signal off error
call on failure name onFailure
'exit 127'
say 'after failure, rc' rc
address NOHANDLER 'some text'
say 'after no handler, rc' rc
call on error name onError
'exit 5'
say 'after error, rc' rc
'exit 0'
say 'no condition, rc' rc
call off error
call off failure
/* FAILURE untrapped while ERROR is trapped: ERROR is raised instead. */
signal on error name asError
'kill -KILL $$'
say 'not reached'
asError:
say 'as error:' condition('C') rc
exit
onFailure:
say 'call on failure:' condition('C') rc '[' || condition('D') || ']'
return
onError:
say 'call on error:' condition('C') rc
return
