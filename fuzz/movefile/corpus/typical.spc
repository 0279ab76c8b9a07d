Fireball
fire.bmp
A ball of fire
x
  25
10
0
5
1
0

