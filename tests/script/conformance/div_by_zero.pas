var i: Integer;
PrintLn('start');
i := 10 div i
