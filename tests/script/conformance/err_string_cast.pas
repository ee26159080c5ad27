var i: Integer;
PrintLn(String(i))
