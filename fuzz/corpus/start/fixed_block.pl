a 0 0 : N /FIXED
b 40 0
c 70 0
s 80 0
