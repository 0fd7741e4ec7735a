/* output keeps its order around commands */
say 'first'
'echo second'
say 'third'
'echo fourth >&2'
call lineout 'STDERR', 'fifth'
