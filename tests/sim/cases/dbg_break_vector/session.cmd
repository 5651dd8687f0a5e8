# The interrupt call takes 2 cycles: at 003H at cycle 5, before INC R5.
break LOOP
break 3
continue
pin INT=0
continue
expect CYCLES=5
expect R5=0
expect SP=1
