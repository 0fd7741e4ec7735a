/* Loading the example function library (librxexample.so) and calling it. */
say rxfuncquery('ExReverse')
say rxfuncadd('ExReverse', 'rxexample', 'ExReverse')
call rxfuncadd 'ExSum', 'rxexample', 'ExSum'
call rxfuncadd 'ExSetVar', 'rxexample', 'ExSetVar'
call rxfuncadd 'ExQueue', 'rxexample', 'ExQueue'
say rxfuncquery('EXREVERSE')
say exreverse('stressed')
say exsum(1, 2, , 39)
count = 'old'
say exsetvar('count', 'new') count
call rxqueue 'set', 'work'
say exqueue()
say rxfuncdrop('ExReverse') rxfuncquery('ExReverse')
