/* The console functions without a terminal: keys come from standard input,
   the screen size from LINES and COLUMNS, the cursor is not known. */
call RxFuncAdd 'SysLoadFuncs', 'nrexxutil', 'SysLoadFuncs'
call SysLoadFuncs
say 'keys:' c2x(SysGetKey()) c2x(SysGetKey('NOECHO')) c2x(SysGetKey('echo')) "'"SysGetKey()"'"
say 'size:' SysTextScreenSize()
say 'position:' SysCurPos()
say 'clear:' c2x(capture('call SysCls'))
say 'move:' c2x(capture('call SysCurPos 2, 3'))
say 'bad option:' try("SysGetKey('LOUD')")
say 'row only:' try("SysCurPos(1)")
say 'bad row:' try("SysCurPos(-1, 0)")
exit

/* What an instruction writes to standard output, run by a second nrexx. */
capture: procedure
  parse arg instruction
  'exe=$(readlink /proc/$PPID/exe); "$exe" -e "call RxFuncAdd ''SysLoadFuncs'', ''nrexxutil'', ''SysLoadFuncs''; call SysLoadFuncs;' instruction'" > console.tmp'
  text = charin('console.tmp', 1, 100)
  call stream 'console.tmp', 'c', 'close'
  call SysFileDelete 'console.tmp'
  return text

try: procedure
  signal on syntax
  interpret 'r =' arg(1)
  return 'ok' r
syntax:
  return 'error' rc
