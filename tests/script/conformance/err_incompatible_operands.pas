PrintLn(nil + 1)
