set n 200000
set total 0
set count 0
set acc ""
for {set i 1} {$i <= $n} {incr i} {
    set s "k${i}-[expr {$i * 3}]"
    set total [expr {$total + [string length $s]}]
    if {[string index $s 1] eq "7"} { incr count }
    if {$i % 1000 == 0} { append acc [string range $s 0 3] }
}
puts "$total $count [string length $acc] [string range $acc 0 11]"
