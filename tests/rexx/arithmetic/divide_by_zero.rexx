/* Division by zero is error 42. */
say 10 / 1
say 10 / 0
say 'not reached'
