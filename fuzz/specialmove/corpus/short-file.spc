only
three
lines
