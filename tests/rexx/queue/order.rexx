/* PUSH, QUEUE, PULL and QUEUED on the active queue. */
say queued()
queue 'a'
queue 'b'
push 'c'
say queued()
pull x; pull y; pull z
say x y z queued()
parse pull line  /* the queue is empty: the terminal */
say '[' || line || ']'
queue 'Mixed Case'
parse pull line
say line
queue ''
queue
say queued()
pull e1; pull e2
say '[' || e1 || '][' || e2 || ']' queued()
/* At the end of the input the terminal gives empty lines. */
pull fromInput
say fromInput
do i = 1 to 100; queue i; end
s = 0
do queued(); pull v; s = s + v; end
say s queued()
