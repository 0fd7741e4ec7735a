/* Every argument of MAX must be a number. */
say min(2, 1)
say max(2, 'x')
