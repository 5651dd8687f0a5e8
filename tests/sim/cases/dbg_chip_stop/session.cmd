continue
expect PC=1
expect CYCLES=1
