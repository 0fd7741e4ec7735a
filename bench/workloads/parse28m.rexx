/* PARSE VAR of key=value;w1 w2 rest records: 1,000 records, each parsed
   2,800 times (2.8 million parses). */
parse arg n .
if n = '' then n = 2800000
kinds = 'beta gamma delta epsilon zeta'
do j = 1 to 1000
  rec.j = 'key'j'=v'j * 7';alpha'j word(kinds, j // 5 + 1) 'rest of record' j
end
total = 0
betas = 0
j = 0
do i = 1 to n
  j = j + 1
  if j > 1000 then j = 1
  parse var rec.j key '=' value ';' w1 w2 rest
  total = total + length(key) + length(value) + length(w1) + length(rest)
  if w2 == 'beta' then betas = betas + 1
end
say total betas
