// Elements of static arrays of one to three dimensions, reached through global, local, field and
// var-parameter storage, with indices that are variables, expressions and calls.
type TCube = array [0..2, 1..3, -1..1] of Integer;
type TRow = array [1..3] of Float;
type TTable = array [0..1] of TRow;
type THolder = class
  Grid: array [1..2, 1..2] of String;
end;
var c: TCube;
var t: TTable;
var flags: array [5..9] of Boolean;
var h: THolder;
var i, j, k, n: Integer;
var trace: String;
function Idx(v: Integer): Integer;
begin
  trace := trace + IntToStr(v);
  Result := v;
end;
n := 0;
for i := 0 to 2 do
  for j := 1 to 3 do
    for k := -1 to 1 do
    begin
      c[i, j, k] := n;
      n := n + 1;
    end;
PrintLn(c[2, 3, 1]);
PrintLn(c[1][2][0] + c[1, 2][-1] * 100);
// The indices are evaluated from the last to the first.
trace := '';
PrintLn(c[Idx(1), Idx(2), Idx(0)]);
PrintLn(trace);
i := 3;
j := 4;
k := 2;
PrintLn(c[i - 2, j - 1, k - 2]);
// A whole row copied, then its elements.
t[0][2] := 1.5;
t[1] := t[0];
t[1, 2] := t[1, 2] * 2;
PrintLn(t[0, 2]);
PrintLn(t[1][2]);
for i := 5 to 9 do
  flags[i] := i mod 2 = 0;
for i := 5 to 9 do
  if flags[i] then Print(i);
PrintLn('');
// A local array: each call has its own, also while a deeper call runs.
function Sum3(d: Integer): Integer;
var m: array [0..1, 0..2] of Integer;
var x, y: Integer;
begin
  for x := 0 to 1 do
    for y := 0 to 2 do
      m[x, y] := d * (x * 3 + y);
  if d > 1 then m[1, 2] := m[1, 2] + Sum3(d - 1);
  Result := m[1, 2] + m[0, 1];
end;
PrintLn(Sum3(3));
procedure Bump(var v: Integer);
begin
  v := v + 1000;
end;
Bump(c[0, 1, -1]);
PrintLn(c[0, 1, -1]);
procedure Twice(var row: TRow);
var q: Integer;
begin
  for q := 1 to 3 do
    row[q] := row[q] * 2 + q;
end;
Twice(t[1]);
Print(t[1, 1]); Print(' '); Print(t[1, 2]); Print(' '); PrintLn(t[1, 3]);
h := THolder.Create;
h.Grid[2, 1] := 'a';
h.Grid[2][1] := h.Grid[2, 1] + 'b';
PrintLn(h.Grid[2, 1] + h.Grid[1, 2] + '.')
