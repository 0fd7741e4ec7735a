/* unbounded recursion stops at 101 levels */
call r
exit
r: call r
