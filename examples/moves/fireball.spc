Fireball
A ball of fire that scorches one foe.
0
0
12
5
0
2
0
1
