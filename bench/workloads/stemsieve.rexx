/* Sieve of Eratosthenes over 2,000,000 flags in a stem, nine times:
   the stem default marks every number, crossing out sets a compound.
   Arguments (for bench/scaling_stems.sh): the size and the rounds. */
parse arg n rounds
if n = '' then n = 2000000
if rounds = '' then rounds = 9
do round = 1 to rounds
  flag. = 1
  do i = 2 while i * i <= n
    if flag.i then do j = i * i to n by i
      flag.j = 0
    end
  end
  c = 0
  do i = 2 to n
    if flag.i then c = c + 1
  end
end
say c
