/* Arguments that are one variable or one literal: unset variables, every
   literal form, values the called routine changes, and their trace. */
x = 'abc'
say length(x) length('') length(12) length(1e2) length(.5) length('41'x) length('0100 0010'b)
say '['substr(x, 2)']' abbrev(x, 'ab', 2) right(x, 5, '.') max(3, 12, 7)
say length(unset) '['translate(unset)']'
say keep(x) x
say value('x', x || '!') x
say words(x 'y') word('a b c', 2)
signal on novalue
say 'no' length(missing)
exit
novalue:
say 'novalue' condition('D') 'at line' sigl
trace i
say substr(x, 2) length('ab')
exit

keep: x = 'changed'; return arg(1)
