proc f {x} { return [expr {$x % 3}] }
set s 0
for {set i 1} {$i <= 1000000} {incr i} { set s [expr {$s + [f $i]}] }
puts $s
