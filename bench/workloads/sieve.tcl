set n 300000
for {set i 2} {$i <= $n} {incr i} { set p($i) 1 }
for {set i 2} {$i * $i <= $n} {incr i} {
    if {$p($i)} {
        for {set j [expr {$i * $i}]} {$j <= $n} {incr j $i} { set p($j) 0 }
    }
}
set c 0
for {set i 2} {$i <= $n} {incr i} { incr c $p($i) }
puts $c
