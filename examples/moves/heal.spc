Heal
Closes wounds.
0
0
-15
4
0
0
1
1
