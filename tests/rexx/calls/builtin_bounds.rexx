say copies('a', 2, 3)
