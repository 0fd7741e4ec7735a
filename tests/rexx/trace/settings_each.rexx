/* The same small routine under each trace setting. */
settings = 'N O R I A C E L F'
do k = 1 to words(settings)
  say '--' word(settings, k)
  call run word(settings, k)
end
exit
run: procedure
  trace value arg(1)
  x = 2 * (3 + 1)
  if x > 5 then say 'big' x
  'exit 1'
  'exit 127'
  y.x = length('ab')
  say y.8 trace()
done: return
