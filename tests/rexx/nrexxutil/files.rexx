/* Making, removing, deleting and testing files and directories, file
   times, and the return codes for each failure. */
call RxFuncAdd 'SysLoadFuncs', 'nrexxutil', 'SysLoadFuncs'
call SysLoadFuncs
call check 'SysMkDir("d")', 0
call check 'SysMkDir("d")', 183                 /* exists */
call check 'SysMkDir("no/such/d")', 3           /* path not found */
call check 'SysMkDir("d/m", 700)', 0
call check 'SysFileExists("d/m")', 1
call check 'SysRmDir("d")', 145                 /* not empty */
call check 'SysRmDir("d/m")', 0
call check 'SysRmDir("d/m")', 2
call check 'SysRmDir("x/y/z")', 3
call lineout 'd/f', 'text'; call stream 'd/f', 'c', 'close'
call check 'SysRmDir("d/f")', 267               /* not a directory */
call check 'SysFileDelete("d")', 5              /* a directory */
call check 'SysFileExists("d/f")', 1
call check 'SysFileDelete("d/f")', 0
call check 'SysFileExists("d/f")', 0
call check 'SysFileDelete("d/f")', 2            /* file not found */
call check 'SysFileDelete("q/r/f")', 3          /* path not found */
call check 'SysFileDelete("d/f/g")', 3          /* a part is not a directory */
call check 'SysRmDir("d")', 0
call check 'SysFileExists("")', 'error 40'
call check 'SysMkDir("e", 8)', 'error 40'
call check 'SysMkDir()', 'error 40'

/* Times: set, read back, and the parts left alone. */
call lineout 't', 'x'; call stream 't', 'c', 'close'
call check 'SysSetFileDateTime("t", "2020-02-29", "23:04:05")', 0
call check 'SysGetFileDateTime("t")', '2020-02-29 23:04:05'
call check 'SysGetFileDateTime("t", "m")', '2020-02-29 23:04:05'
call check 'SysSetFileDateTime("t", "2019-11-30")', 0
call check 'SysGetFileDateTime("t")', '2019-11-30 23:04:05'
call check 'SysSetFileDateTime("t", , "01:00:00")', 0
call check 'SysGetFileDateTime("t")', '2019-11-30 01:00:00'
call check 'SysSetFileDateTime("t")', 0         /* now */
call check 'left(SysGetFileDateTime("t"), 4) >= 2025', 1
call check 'length(SysGetFileDateTime("t", "A"))', 19
call check 'length(SysGetFileDateTime("t", "C"))', 19
call check 'SysGetFileDateTime("none")', -2
call check 'SysGetFileDateTime("no/such/t")', -3
call check 'SysSetFileDateTime("none", "2020-01-01")', 2
call check 'SysSetFileDateTime("t", "2021-02-29")', 'error 40'
call check 'SysSetFileDateTime("t", "2021-13-01")', 'error 40'
call check 'SysSetFileDateTime("t", "2021/01/01")', 'error 40'
call check 'SysSetFileDateTime("t", , "24:00:00")', 'error 40'
call check 'SysSetFileDateTime("t", , "1:2")', 'error 40'
call check 'SysGetFileDateTime("t", "X")', 'error 40'
exit

check: procedure
  parse arg expression, expected
  got = try(expression)
  if got == expected then say 'ok  ' expression '=' got
  else say 'FAIL' expression '=' got', expected' expected
  return

try: procedure
  signal on syntax
  interpret 'r =' arg(1)
  return r
syntax:
  return 'error' rc
