var a: array of Float;
a[0] := 1.5
