PrintLn(1, 2)
