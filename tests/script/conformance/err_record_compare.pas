type TR = record a: Integer; end;
var r1, r2: TR;
PrintLn(r1 = r2)
