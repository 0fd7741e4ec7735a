/* standard output is flushed before anything goes to standard error */
say 'one'
call lineout 'STDERR', 'two'
say 'three'
'echo four >&2'
say 'five'
