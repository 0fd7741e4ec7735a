/* SIGNAL typed at a pause goes to the label; EXIT typed at a pause ends
   the program. */
trace ?r
n = 1
say 'not reached'
there:
say 'at there'
n = 2
say 'not reached either'
