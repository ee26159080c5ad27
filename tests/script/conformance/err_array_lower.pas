var a: array [1..3] of Integer;
var i: Integer;
a[i] := 1
