/* IF, SELECT, WHEN, OTHERWISE. */
do i = 1 to 4
  select
    when i = 1 then say 'one'
    when i = 2 then do
      say 'two'
      say 'still two'
    end
    otherwise
      say 'other' i
      say 'more' i
  end
end
if 1 then say 'then'; else say 'else'
if 0 then say 'then'; else say 'else'
if 0 then nop
say 'after nop'
if 1 then
  if 0 then say 'inner then'
  else say 'inner else'
x = 5
if x > 3 & x < 10 then say 'range'
if \(x = 5) then say 'no'; else say 'yes'
select
  when x = 1 then nop
  when x = 5 then nop
end
say 'selected'
select; when 0 then nop; otherwise nop; end
say 'otherwise empty'
