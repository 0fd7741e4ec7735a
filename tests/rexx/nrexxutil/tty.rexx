/* SysGetKey with and without echo, SysCurPos, SysTextScreenSize and SysCls
   on a pseudo-terminal, and the break key ending SysGetKey with HALT. */
'exe=$(readlink /proc/$PPID/exe); python3 tty_driver.py "$exe" tty.child'
