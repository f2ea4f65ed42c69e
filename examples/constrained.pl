UCLA pl 1.0
# A small design for the constraints example (docs/constraints.md):
# blocks still to place, pads on a 140 x 110 outline.

bk1 0 0
bk2 0 0
bk3 0 0
bk4 0 0
bk5 0 0
bk6 0 0
bk7 0 0
bk8 0 0
bk9 0 0
sb1 0 0

p1 140 15 /FIXED
p2 0 20 /FIXED
p3 70 110 /FIXED
p4 140 100 /FIXED
