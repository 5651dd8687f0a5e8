break 1
# a comment, and a blank line

frob 2
continue
