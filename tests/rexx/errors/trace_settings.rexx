/* TRACE settings that are not valid: error 24, or 40 for TRACE(''). */
call try "trace 'x'"
call try "trace ?5"
call try "trace 1.5"
call try "call trace ''"
call try "call trace 5"
call try "trace ?"
call try "trace o; trace ?"
call try "trace ??r; say trace()"
call try "trace results; say trace()"
exit
try: procedure
  signal on syntax
  interpret arg(1)
  say arg(1) 'is fine:' trace()
  return
syntax: say arg(1) 'raises' rc
  return
