Mind Drain
Saps the will to fight.
0
0
3
2
0
6
0
1
