/* Stem defaults, compound variables, tails, DROP */
a. = 'def'
say a.1 a.xyz a.
a.1 = 'one'
i = 1
say a.i a.2
drop a.1
say a.1 a.2
b.1 = 'x'
say b.1 b.2
b. = 'reset'
say b.1 b.2
drop b.
say b.1 b.
k = ''
c.k = 'empty tail'
say c.k '|' c.
j = 'J'
drop j
c.j = 'from name'
say c.J c.j
x.y.z = 'deep'
y = 'Y'; z = 'Z'
say x.y.z
y = 1; z = 2
x.y.z = 'one two'
say x.1.2 '|' x.y.z
n = 'a b'
t.n = 'blank tail'
say t.n '|' t.a b
m = 'Mixed'
u.m = 'case kept'
say u.Mixed '|' u.m '|' u.MIXED
