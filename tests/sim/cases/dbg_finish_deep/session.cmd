# Eight CALLs of 2 cycles each; INC A 1 and RET 2 back to S7's RET.
step 8
expect PC=S8
expect SP=0
finish
expect PC=018H
expect SP=7
expect A=1
expect CYCLES=19
# Once more from 000H with SP 0, to a breakpoint.
set PC=0
set SP=0
break S8
continue
expect SP=0
expect CYCLES=35
finish
expect PC=018H
expect SP=7
expect A=2
expect CYCLES=38
