UCLA pl 1.0
# a run of our own

a	0	0	: W
b 40 0 : FS
c 70 0 : E
s 80 0 : N	# 30 x 20
p1 0 50 : N /FIXED
p2 100 50
