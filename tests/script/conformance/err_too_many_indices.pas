var a: array [1..3] of Integer;
a[1, 2] := 0
