/* STREAM commands: OPEN, CLOSE, SEEK and QUERY */
f = 'cmd.txt'
say stream(f, 'C', 'open write')
call lineout f, 'hello'
say stream(f, 'C', 'close')
say stream(f, 'C', 'OPENX read')
say linein(f)
say stream(f, 'C', 'seek')
say stream(f, 'C', 'seek =1') stream(f, 'C', 'seek +2') stream(f, 'C', 'seek <1')
say stream(f, 'C', 'close')
say stream(f, 'C', 'query size') (stream(f, 'C', 'query exists') = directory()'/'f)
say '['stream('missing.txt', 'C', 'query exists')']'
say stream('STDIN', 'C', 'query exists') stream('STDOUT', 'C', 'query size')
say length(stream(f, 'C', 'query datetime')) length(stream(f, 'C', 'query timestamp'))
say stream(f, 'C', 'open write') stream(f, 'C', 'seek')
call stream f, 'C', 'close'
say stream('STDOUT', 'C', 'close') stream('STDOUT')
say '['stream(f, 'C', '')']'
