/* Condition names: errors 25 for unknown names and CALL ON SYNTAX */
signal on syntax
interpret 'call on syntax'
say 'no'
syntax:
say 'rc' rc
signal on syntax name s2
interpret 'signal on bogus'
s2:
say 'rc' rc
signal on syntax name s3
interpret 'call on novalue'
s3:
say 'rc' rc
