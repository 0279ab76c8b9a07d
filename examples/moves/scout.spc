Scout
Looks over the next hill.
0
0
0
1
0
0
1
0
