break LOOP
step
continue
expect CYCLES=5
expect A=2
