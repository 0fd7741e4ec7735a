/* RANDOM with max below min is error 40. */
say random(5, 5)
say random(10, 5)
