/* SysTempFileName: the filled template, a full template, other fillers,
   and two processes drawing names from the same small space at once. */
call RxFuncAdd 'SysLoadFuncs', 'nrexxutil', 'SysLoadFuncs'
call SysLoadFuncs
parse source . . me
child = left(me, lastpos('/', me))'tempname.child'

call SysMkDir 'full'
names = ''
do i = 1 to 11
  names = names SysTempFileName('full/x?.tmp')
end
say 'ten names, then none:' words(names) length(word(names, 1))
call SysFileTree 'full/*', 'f.', 'FO'
say 'files made:' f.0
name = SysTempFileName('full/y##z', '#')
say 'filler #:' (verify(substr(name, 7, 2), '0123456789') = 0) left(name, 6) right(name, 1)
say 'made:' SysFileExists(name) 'empty:' stream(name, 'c', 'query size')
say 'no placeholder:' SysTempFileName('once.tmp') "'"SysTempFileName('once.tmp')"'"
say 'missing directory:' "'"SysTempFileName('no/dir/t???')"'"
say 'bad filler:' try("SysTempFileName('a??', 'xy')")

/* Two processes, 500 names each fill the 1000 names: none twice, every file made. */
call SysMkDir 'pool'
'exe=$(readlink /proc/$PPID/exe); "$exe"' child 'a.list 500 & "$exe"' child 'b.list 500 & wait'
seen. = 0
count = 0; twice = 0
do while lines('a.list') > 0; call note linein('a.list'); end
do while lines('b.list') > 0; call note linein('b.list'); end
call SysFileTree 'pool/*', 'f.', 'FO'
say 'names:' count 'twice:' twice 'files:' f.0
exit

note:
  if arg(1) == '' then return
  count = count + 1
  key = arg(1)
  if seen.key then twice = twice + 1
  seen.key = 1
  return

try: procedure
  signal on syntax
  interpret 'r =' arg(1)
  return 'ok' r
syntax:
  return 'error' rc
