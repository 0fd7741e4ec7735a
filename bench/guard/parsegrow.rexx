/* Build records field by field and parse each stage: n parses of records
   of 1 to 64 fields. */
parse arg n .
rec = ''
t = 0
do i = 1 to n
  if i // 64 = 1 then rec = 'k'i'='
  rec = rec 'w'i
  parse var rec key '=' first second rest
  t = t + length(first) + length(rest)
end
say t
