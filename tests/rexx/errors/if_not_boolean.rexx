if 2 then nop
