/* 100 groups in the program and an INTERPRET exceed 101 levels */
s = ''
do 100; s = s 'do;'; end
do 100; s = s 'end;'; end
interpret s
