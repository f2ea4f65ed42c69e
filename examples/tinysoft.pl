UCLA pl 1.0

h1 0 0
h2 0 0
h3 0 0
s1 0 0
s2 0 0
s3 0 0
s4 0 0
s5 0 0
s6 0 0
p1 0 12.5 /FIXED
p2 20.5 0 /FIXED
