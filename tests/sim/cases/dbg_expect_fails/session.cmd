step
expect A=5
step
expect R5=5
expect PC=4
