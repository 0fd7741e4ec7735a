set n 1000000
set s 0
for {set i 1} {$i <= $n} {incr i} {
    set s [expr {$s + $i * $i % 7}]
}
puts $s
