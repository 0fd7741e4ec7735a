/* Normal and strict comparisons, logical operators */
say ('abc ' = '  abc') ('abc ' == 'abc') ('ab' << 'abc') ('ab' = 'ab  ')
say ('1.0' = '1') ('1.0' == '1') ('01' \= 1) (' 10 ' == '10') (1e1 = 10)
say (3 > 20) ('3' >> '20') ('B' > 'a') ('' = ' ') ('a' \== 'a ')
say (5 <> 5) (5 >< 6) (5 \< 4) (5 \> 4) ('a' \<< 'b') ('a' \>> 'b')
say ('abc' < 'abd') ('abc' <= 'abc') ('abd' >= 'abc') ('ab' > 'ab'||'00'x) ('ab' < 'ab'||'00'x)
say ('abc' <<= 'abc') ('abc' >>= 'abd') ('a' < 'a ') ('-1' < '1') ('-1' << '1')
say (\1) (\0) (1 & 0 | 1) (1 && 1) (0 && 1) (\ (1 = 1)) (1 | 1 & 0)
say 1.00000001 = 1
numeric fuzz 1
say 1.00000001 = 1
numeric fuzz 0
numeric digits 20
say (1.00000001 = 1) (12345678901234567890 = 12345678901234567891)
say (1 = 1 = 1) (2 = 2 = 2)
