var a: array of Integer;
a := [4, 5];
PrintLn(a[1 - 2])
