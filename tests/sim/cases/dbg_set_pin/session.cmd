set A=41H
set C=1
set R3 = 7
set RAM[30H]=0A5H
step
expect A=42H
expect C=0
expect RB0.R3=7
expect PC=002H
x RAM 30H 2
pin T0=0
step
expect PC=FELL
expect CYCLES=4
set PC=0
pin T0=1
s 2
expect PC=TAKEN
expect A=43H
expect CYCLES=8
