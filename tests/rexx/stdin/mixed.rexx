/* PULL and LINEIN share standard input: nothing read ahead is lost */
parse pull a
b = linein()
parse pull c
say a '|' b '|' c '|' charin(,,2) '|' linein()
