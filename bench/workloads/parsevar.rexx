/* PARSE VAR over many records: split 500,000 built records into fields. */
total = 0
names = 0
do i = 1 to 500000
  rec = 'id' i 'name=user'i 'score:' i // 97 'end'
  parse var rec . id . '=' name . ':' score rest
  total = total + score
  if length(name) > 8 then names = names + 1
end
say total names
