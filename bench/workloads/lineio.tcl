set f lineio.tmp
set n 2000000
set out [open $f w]
for {set i 1} {$i <= $n} {incr i} { puts $out "line number $i" }
close $out
set count 0
set total 0
set in [open $f r]
while {[gets $in line] >= 0} { incr count; incr total [string length $line] }
close $in
puts "$count $total"
