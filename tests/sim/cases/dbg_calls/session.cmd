# Cycles at LOOP: 2 (MOV A,#1). A CALL of SUB takes 2 + 2 + 6 + 2 + 2 = 14.
break LOOP
cont
expect PC=LOOP
expect CYCLES=2
n
expect PC=004H
expect A=11H
expect SP=0
expect CYCLES=16
s
expect PC=SUB
expect SP=1
expect CYCLES=18
bt
fin
expect PC=006H
expect SP=0
expect A=21H
expect CYCLES=30
