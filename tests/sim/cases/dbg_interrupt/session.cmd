# INT is low until cycle 6: taken at 3, right after EN I; the call takes 2
# cycles, JMP ISR 2, INC R5 1, RETR 2, MOV A,#1 2: at DONE at cycle 12.
break MAIN
continue
expect CYCLES=2
step
expect PC=011H
next
expect PC=DONE
expect R5=1
expect CYCLES=12
# Once more from MAIN, with INT low again and EN I still in force: the
# interrupt is taken before EN I, and step runs the call and JMP ISR.
set PC=MAIN
pin INT=0
step
expect PC=ISR
expect SP=1
pin INT=1
bt
finish
expect PC=MAIN
expect SP=0
expect R5=2
expect CYCLES=19
