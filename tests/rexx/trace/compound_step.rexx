/* stem.v = stem.v + k traced: the derived name, the operands and the result. */
w = "K"; one = 1; c.w = 1; c.w = c.w + 1
trace r
c.w = c.w + 1
trace i
c.w = c.w - one
trace o
say c.w
