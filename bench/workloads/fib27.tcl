proc fib {n} { if {$n < 2} { return $n }; return [expr {[fib [expr {$n - 1}]] + [fib [expr {$n - 2}]]}] }
set times [expr {$argc > 0 ? [lindex $argv 0] : 50}]
set s 0
for {set i 0} {$i < $times} {incr i} { set s [expr {$s + [fib 27]}] }
puts $s
