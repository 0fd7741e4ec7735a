/* SysFileTree over a scratch tree of files with known sizes and times:
   the options, the patterns, the attribute masks and the time formats. */
call RxFuncAdd 'SysLoadFuncs', 'nrexxutil', 'SysLoadFuncs'
call SysLoadFuncs
here = directory()
call SysMkDir 'tree'
call SysMkDir 'tree/sub'
call SysMkDir 'tree/sub/deep'
call make 'tree/a.txt', 10, '2024-01-05', '09:07:03'
call make 'tree/b.txt', 0, '2023-12-31', '23:59:59'
call make 'tree/ab.log', 1234, '2024-07-01', '12:00:00'
call make 'tree/.hidden', 3, '2024-07-01', '00:30:00'
call make 'tree/sub/c.txt', 77, '2024-02-29', '13:45:00'
call make 'tree/sub/deep/d.txt', 5, '2024-03-01', '01:02:03'
call SysSetFileDateTime 'tree/sub', '2024-01-01', '08:00:00'
call SysSetFileDateTime 'tree/sub/deep', '2024-01-02', '20:00:00'

call list 'tree/*'                              /* both, classic time */
call list 'tree/*.txt', 'F'
call list 'tree/?.txt', 'FO'
call list 'tree/*', 'DT'
call list 'tree/*.txt', 'FSL'
call list 'tree/*', 'BSO'
call list 'tree/', 'FO'                         /* a trailing slash lists the directory */
call list 'tree/sub', 'BO'                      /* a name without pattern: the entry itself */
call list 'tree/*', 'BO', '**+**'               /* hidden only */
call list 'tree/*', 'FO', '**-**'               /* not hidden */
call list 'tree/a*', 'F', , '***+*'             /* make read-only */
call list 'tree/*', 'FO', '***+*'               /* read-only only */
call list 'tree/a*', 'F', , '***-*'             /* writable again */
call list 'tree/*.none'
call list 'no/such/dir/*'
call directory 'tree/sub'
call list '../sub/*.txt', 'FO'                  /* relative parts resolved */
call directory here
say 'bad option:' try("SysFileTree('tree/*', 'x.', 'Q')")
say 'bad mask:' try("SysFileTree('tree/*', 'x.', 'F', '++')")
say 'bad stem:' try("SysFileTree('tree/*', '1x')")
say 'missing stem:' try("SysFileTree('tree/*')")
exit

make: procedure
  parse arg name, size, date, time
  call charout name, copies('x', size)
  call stream name, 'c', 'close'
  if size = 0 then call lineout name    /* creates the empty file */
  call stream name, 'c', 'close'
  call SysSetFileDateTime name, date, time
  return

list: procedure expose here
  parse arg spec, options, tattrib, nattrib
  select
    when nattrib \== '' then rc = SysFileTree(spec, 'files.', options, , nattrib)
    when tattrib \== '' then rc = SysFileTree(spec, 'files.', options, tattrib)
    otherwise rc = SysFileTree(spec, 'files', options)
  end
  say '--' spec options tattrib nattrib '-> rc' rc', count' files.0
  do i = 1 to files.0
    p = pos(here'/', files.i)
    if p > 0 then files.i = delstr(files.i, p, length(here) + 1)
    say files.i
  end
  return

try: procedure
  signal on syntax
  interpret 'r =' arg(1)
  return 'ok' r
syntax:
  return 'error' rc
