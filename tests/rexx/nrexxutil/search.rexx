/* SysFileSearch (case and line-number options) and SysSearchPath. */
call RxFuncAdd 'SysLoadFuncs', 'nrexxutil', 'SysLoadFuncs'
call SysLoadFuncs
call show 'needle', ''
call show 'Needle', 'C'
call show 'needle', 'N'
call show 'NEEDLE', 'cn'
call show 'absent', ''
say 'missing file:' SysFileSearch('x', 'no-such-file', 'f.')
say 'a directory:' SysFileSearch('x', 'search.dir', 'f.')
say 'empty target:' try("SysFileSearch('', 'search.txt', 'f.')")
say 'bad option:' try("SysFileSearch('x', 'search.txt', 'f.', 'Z')")

here = directory()
call value 'NREXXUTIL_TEST_PATH', 'search.dir/bin1:'here'/search.dir/bin2', 'ENVIRONMENT'
/* bin1/tool is a directory, so the file in bin2 is found. */
call SysMkDir 'search.dir/bin1/tool'
say 'tool:' rel(SysSearchPath('NREXXUTIL_TEST_PATH', 'tool'))
say 'other:' rel(SysSearchPath('NREXXUTIL_TEST_PATH', 'other'))
say 'current first:' rel(SysSearchPath('NREXXUTIL_TEST_PATH', 'search.txt'))
say 'current left out:' "'"SysSearchPath('NREXXUTIL_TEST_PATH', 'search.txt', 'N')"'"
say 'absent:' "'"SysSearchPath('NREXXUTIL_TEST_PATH', 'absent')"'"
say 'unset variable:' "'"SysSearchPath('NREXXUTIL_TEST_UNSET', 'other', 'N')"'"
say 'bad option:' try("SysSearchPath('PATH', 'ls', 'X')")
call SysRmDir 'search.dir/bin1/tool'
exit

rel: procedure expose here
  /* The name relative to this directory. */
  if pos(here'/', arg(1)) = 1 then return substr(arg(1), length(here) + 2)
  return arg(1)

show: procedure
  parse arg target, options
  rc = SysFileSearch(target, 'search.txt', 'found.', options)
  say '--' target options '-> rc' rc', count' found.0
  do i = 1 to found.0
    say '['found.i']'
  end
  return

try: procedure
  signal on syntax
  interpret 'r =' arg(1)
  return 'ok' r
syntax:
  return 'error' rc
