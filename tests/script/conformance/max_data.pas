var a, b, c, d, e: Integer;
PrintLn('never')
