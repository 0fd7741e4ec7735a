set vocab [list the Quick brown fox jumps over The lazy dog and a cat sat on mat \
    while rain fell In spain mainly plain of Old town river stone \
    tree bird song light dark night day sun moon star sea wind]
set nv [llength $vocab]
set x 1
array set count {}
set distinct 0
set total 0
for {set line 0} {$line < 20000} {incr line} {
    set text ""
    for {set k 0} {$k < 8} {incr k} {
        set x [expr {($x * 421 + 1663) % 7875}]
        append text " " [lindex $vocab [expr {$x % $nv}]]
    }
    set text [string toupper $text]
    foreach w $text {
        if {![info exists count($w)]} {
            incr distinct
            set count($w) 0
        }
        incr count($w)
        incr total
    }
}
set most 0
foreach v $vocab {
    set u [string toupper $v]
    if {[info exists count($u)] && $count($u) > $most} { set most $count($u) }
}
puts "$total $distinct $most $count(THE)"
