set total 0
set names 0
for {set i 1} {$i <= 500000} {incr i} {
    set rec "id $i name=user$i score: [expr {$i % 97}] end"
    regexp {^\S+ (\S+) [^=]*=(\S+) [^:]*: (\S+)} $rec -> id name score
    incr total $score
    if {[string length $name] > 8} { incr names }
}
puts "$total $names"
