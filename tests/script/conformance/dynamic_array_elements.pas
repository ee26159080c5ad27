// Elements of a dynamic array reached with a variable index while the array variable changes to
// other arrays between the accesses.
var a, b: array of Integer;
var i, sum: Integer;
a := [1, 2, 3];
b := [10, 20, 30, 40];
sum := 0;
for i := 0 to 2 do
begin
  sum := sum + a[i];
  if i = 0 then a := b;
end;
PrintLn(sum);
// a and b now share one array.
i := 2;
a[i] := 7;
PrintLn(a[2]);
PrintLn(b[2]);
// The element passed by reference lives in the array the variable held at the call.
procedure Bump(var v: Integer);
begin
  a := [0];
  v := v + 100;
  PrintLn(v);
end;
a := [5, 6];
i := 1;
Bump(a[i]);
PrintLn(Length(a));
PrintLn(a[0]);
i := 0;
a[i] := a[i] + 1;
PrintLn(a[i])
