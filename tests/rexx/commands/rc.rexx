/* Commands through the built-in CMD environment: RC from the exit status. */
'echo hello from the shell'
say 'rc' rc
'exit 3'
say 'rc' rc
'true'
say 'rc' rc
'exit 255'
say 'rc' rc
'nosuch_command_for_nrexx_tests 2>/dev/null'
say 'not found' rc
'kill -TERM $$'
say 'signal' rc
/* The command string reaches the shell whole, quoting and all. */
'printf "%s|%s\n" "a b" ''c'''
x = 'two  spaces'
'echo "' || x || '"'
/* Output buffered so far appears before the command's. */
say 'before'
'echo after'
/* Environment names: CMD in any case, with a module part, or none. */
address cmd 'exit 4'; say rc
address CmD.SomeModule 'exit 5'; say rc
address ''
'exit 6'; say rc
address CMD
/* An environment with no handler gives RC 30. */
address NOSUCHENV 'anything'
say 'no handler' rc
address NOSUCHENV
'again'
say rc address()
address CMD
'echo $((6 * 7))'
say rc
/* A long command is passed without being cut. */
long = copies('x', 5000)
'test ${#0} -gt 0 && printf "%s" "'long'" | wc -c'
