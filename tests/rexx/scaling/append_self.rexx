/* x = x || x and x = x x past the block's room: the old text is read before
   the variable lets it go */
x = 'abcdefgh'
do i = 1 to 14; x = x || x; end
say length(x) (x == copies('abcdefgh', 16384))
y = 'ab'
do i = 1 to 8; y = y y; end
say length(y) words(y)
z = 'q'; z = z || z; z = z z; v = z; z = z || z
say z '|' v
