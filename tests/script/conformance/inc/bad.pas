PrintLn(1 +)
