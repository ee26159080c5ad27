// Sums of products of elements of two-dimensional arrays indexed by Integer variables of the main
// program (sum := sum + a[i, k] * b[k, j]): elements that hold a Float or a String, which the
// product converts or fails on, an overflowing product or sum failing without changing the sum,
// and an index out of range failing at its position, in either factor.
type TM = array [0..1, 0..1] of Integer;
type TV = array [0..1, 0..1] of Variant;
var a, b: TM;
var w: TV;
var i, j, k, sum: Integer;

procedure Put(var x: Variant; v: Variant);
begin
  x := v;
end;

for i := 0 to 1 do
  for j := 0 to 1 do
  begin
    a[i, j] := i * 2 + j + 1;
    b[i, j] := j * 2 + i + 5;
    w[i, j] := b[i, j];
  end;
i := 1;
j := 1;
sum := 0;
for k := 0 to 1 do sum := sum + a[i, k] * b[k, j];
PrintLn(sum);
Put(a[1, 1], 2.5);
Put(a[1, 0], 3.5);
sum := 0;
for k := 0 to 1 do sum := sum + a[i, k] * b[k, j];
PrintLn(sum);
w[0, 1] := '10';
b := w;
sum := 0;
for k := 0 to 1 do sum := sum + a[i, k] * b[k, j];
PrintLn(sum);
w[1, 1] := 'x';
b := w;
sum := 1;
try
  for k := 0 to 1 do sum := sum + a[i, k] * b[k, j];
except
  on e: Exception do PrintLn(e.Message);
end;
PrintLn(sum);
b[1, 1] := 65536;
a[1, 1] := 65536;
sum := 1;
try
  for k := 0 to 1 do sum := sum + a[i, k] * b[k, j];
except
  on e: Exception do PrintLn(e.Message);
end;
PrintLn(sum);
a[1, 1] := 1;
sum := 2147483647 - 100;
try
  for k := 0 to 1 do sum := sum + a[i, k] * b[k, j];
except
  on e: Exception do PrintLn(e.Message);
end;
PrintLn(sum);
i := 2;
sum := 0;
try
  for k := 0 to 1 do sum := sum + a[i, k] * b[k, j];
except
  on e: Exception do PrintLn(e.Message);
end;
i := 0;
j := -1;
for k := 0 to 1 do sum := sum + a[i, k] * b[k, j];
PrintLn('not reached')
