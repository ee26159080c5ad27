// Increments of main-program Integer variables by a computed step (an element product): an
// overflow fails without changing the variable, caught or not.
var a: array [0..2] of Integer;
var x: Integer = 5;
var k: Integer;

for k := 0 to 2 do a[k] := k + 2;
for k := 0 to 2 do x := x + a[k] * a[2 - k];
PrintLn(x);
x := 2147483600;
try
  x := x + a[2] * a[2] * a[2];
except
  on e: Exception do PrintLn(e.Message);
end;
PrintLn(x);
x := x - 2147483647 + a[1] * 20;
PrintLn(x);
x := -2147483600;
x := x + a[0] * -a[2] * 20;
PrintLn('not reached')
