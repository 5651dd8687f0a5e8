break LOOP
step
continue
expect CYCLES=5
expect A=2
break 3
set PC=3
continue
expect CYCLES=5
