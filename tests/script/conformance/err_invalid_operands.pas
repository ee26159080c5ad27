PrintLn(1 = 'a')
