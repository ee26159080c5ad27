var i: Integer;
PrintLn(i is Integer)
