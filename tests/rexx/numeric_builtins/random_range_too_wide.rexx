/* A range of more than 100000 is error 40. */
say random(7, 7)
say random(0, 100001)
