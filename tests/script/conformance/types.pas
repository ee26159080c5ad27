// Static arrays, records with copy semantics, enumerations and type aliases.
type TInt = Integer;
type TVec = record x, y: Float; end;
type TGrid = array [1..2, 0..3] of Integer;
type TColor = (Red, Green = 5, Blue);
var a: array [2..5] of Integer;
var g: TGrid;
var v: TVec;
var w: TVec;
var n: TInt = 3;
var c: TColor;
var i, j: Integer;
for i := 2 to 5 do a[i] := i * i;
PrintLn(a[2] + a[5]);
PrintLn(length(a));
PrintLn(low(a));
PrintLn(high(a));
PrintLn(sizeof(TGrid));
for i := 1 to 2 do for j := 0 to 3 do g[i, j] := i * 10 + j;
PrintLn(g[2, 3] + g[1][0]);
v.x := 1.5; v.y := 2;
w := v;
w.x := 9;
Print(v.x); Print(' '); Print(w.x); Print(' '); PrintLn(w.y);
PrintLn(n + 1);
Print(Red); Print(Green); PrintLn(Blue);
c := Blue;
case c of Red: PrintLn('red'); Blue: PrintLn('blue'); end;
PrintLn(Integer(c) = 6);
procedure Scale(var p: TVec; k: Float);
begin
  p.x := p.x * k;
  p.y := p.y * k;
end;
Scale(v, 2);
Print(v.x); Print(' '); PrintLn(v.y);
function Moved(p: TVec): Float;
begin
  p.x := 100;
  Result := p.x;
end;
Print(Moved(v)); Print(' '); PrintLn(v.x);
procedure Fill(var arr: TGrid);
var i: Integer;
begin
  for i := 0 to 3 do arr[1, i] := -i;
end;
Fill(g);
PrintLn(g[1, 3]);
PrintLn(a[6])
