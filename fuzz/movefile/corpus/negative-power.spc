Heal
h
d
x
-40
+7
0
	3 points
1
1

