/* "\" after a complete term is an invalid expression, wherever it stands */
cases = 'say 1 \0|x = (1) \1|if 1 \1 then nop|call abs 1 \0|y = abs(1 \1)|s \y q()|push 2 \3'
do while cases <> ''
  parse var cases c '|' cases
  say c '->' try(c)
end
exit
try: procedure
  signal on syntax
  interpret arg(1)
  return 'ran'
syntax: return 'error' rc
