# The first stop in the plain continue, the second with a trace, which runs
# the other loop; the last continue ends at the cycle limit.
watch RAM[20H]
continue
expect PC=006H
expect RAM[20H]=1
expect CYCLES=6
trace on trace.txt
continue
trace off
expect PC=008H
expect RAM[20H]=2
expect CYCLES=8
continue
expect PC=DONE
expect CYCLES=31
