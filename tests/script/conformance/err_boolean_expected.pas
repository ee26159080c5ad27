if 1 then PrintLn(1)
