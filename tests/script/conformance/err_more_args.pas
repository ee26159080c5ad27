PrintLn
