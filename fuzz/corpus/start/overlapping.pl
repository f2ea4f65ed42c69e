UMICH pl 1.0
a 0 0
b 0 0
c 0 0
s 0 0 # 18 x 34
