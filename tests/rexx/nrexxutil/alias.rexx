/* Loading the package: one function on its own, all through SysLoadFuncs
   under a module name that NREXX_MODULE_ALIAS maps to nrexxutil, and
   SysDropFuncs. */
say 'one function:' RxFuncAdd('SysFileExists', 'nrexxutil', 'SysFileExists') SysFileExists('alias.rexx')
say 'before loading:' RxFuncQuery('SysFileTree')
say 'add:' RxFuncAdd('SysLoadFuncs', 'OTHERUTIL', 'SysLoadFuncs')
say 'load:' "'"SysLoadFuncs()"'"
say 'after loading:' RxFuncQuery('SysFileTree') RxFuncQuery('SysStemSort') RxFuncQuery('SysSleep')
say 'version:' word(SysVersion(), 1)
say 'drop:' "'"SysDropFuncs()"'"
say 'after dropping:' RxFuncQuery('SysFileTree') RxFuncQuery('SysLoadFuncs') RxFuncQuery('SysFileExists')
/* A name the alias list does not hold is looked for as it is. */
call RxFuncAdd 'NoSuchThing', 'unknownmodule', 'NoSuchThing'
signal on syntax
call NoSuchThing
exit 1
syntax:
say 'unknown module: error' rc
