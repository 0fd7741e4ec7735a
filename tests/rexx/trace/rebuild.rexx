/* Clause texts as trace shows them, rebuilt from the image. */
a = 1; b = 2
trace a
say a\=b; say a><b; say 1 \< 2; say 1\>>2
x = f( 1,2 )
say 'it''s' "say ""hi"""
say '41'x '0100 0001'b ''
x = 'LEFT'('abc', 1) || 'REVERSE'('xyz')
a.b.1 = 2; say a.b.1 a.1.b
x = 'a'yy'c' max(1, min(2, 3))
x = (1 + 2) * -3 // \0 ** 2
do i = 1 to 3 by 1 for 1 while i < 5
end i
do 2 until a; end
do forever; leave; end
numeric digits 12; numeric fuzz; numeric form engineering
numeric form value 'SCIENTIFIC'; numeric form
parse upper arg p q .
parse value 1 2 with p q; parse var p q; parse pull
signal on error name handler; call on halt; signal off error; call off halt
address cmd 'true'; address; address value 'CMD'
select; when a = 1 then nop; otherwise nop; end
r = 'zz'; drop p (r)
interpret 'y = 5; say y'
call sub 1, , 3
trace value 'o'
exit
sub: procedure expose a b.
return
f: return 1
