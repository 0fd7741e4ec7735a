/* COMSPEC names the command processor; one that cannot start gives 127. */
call value 'COMSPEC', '/no/such/processor', 'ENVIRONMENT'
'echo not run'
say rc
call value 'COMSPEC', '/bin/sh', 'ENVIRONMENT'
'echo run by sh'
say rc
