t = copies('x', 248)
d.t = 'fits'
say length('D.'t) d.t
t = t'y'
d.t = 'too long'
