var a: array of Integer;
var i: Integer;
a := [1, 2, 3];
i := 3;
PrintLn(a[0]);
PrintLn(a[i])
