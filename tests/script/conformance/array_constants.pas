// Array constants take the element type of the array they are stored into; open-array
// parameters take array constants and arrays alike.
type TFloats = array of Float;
var f: TFloats;
var g: array of array of Float;
var v: array of Variant;
var ints: array of Integer;
var x: Variant;

function Sum(values: array of Float): Float;
var k: Integer;
begin
  Result := 0;
  for k := Low(values) to High(values) do Result := Result + values[k];
end;

function Count(const values: array of Integer): Integer;
begin
  Result := Length(values);
end;

procedure Twice(var values: array of Integer);
var k: Integer;
begin
  for k := 0 to High(values) do values[k] := values[k] * 2;
end;

// Integer elements stored as Floats: a Variant copy multiplies without Integer overflow
f := [1, 2, 3];
x := f[1];
PrintLn(x * 2000000000);
g := [[1, 2], [3]];
x := g[1][0];
PrintLn(x * 2000000000);
var h: array of Float = [4];
x := h[0];
PrintLn(x * 2000000000);
PrintLn(Sum([1, 2.5]));
PrintLn(Sum(f));
PrintLn(Sum([]));
PrintLn(Count([7, 8, 9]));
PrintLn(Count([]));
ints := [1, 2, 3];
Twice(ints);
PrintLn(ints[2]);
PrintLn(Count(ints));
v := [1, 'two', 3.5];
PrintLn(v[1]);
PrintLn(Length(v));
PrintLn(High([5, 6]))
