var i: Integer;
PrintLn(i.x)
