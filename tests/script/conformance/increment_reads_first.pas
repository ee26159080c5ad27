// `v := v + f` reads v before it calls f, as any sum reads its left side first, also where f
// changes v: for main-program and routine variables of each type. `v := f + v` calls f first.
var x: Integer;
var y: Float;
var s: String;
var a: array [0..1] of Integer;

function SetX: Integer;
begin
  x := 100;
  Result := 1;
end;

function SetY: Float;
begin
  y := 100;
  Result := 0.5;
end;

function SetS: String;
begin
  s := 'zzz';
  Result := 'b';
end;

function SetA: Integer;
begin
  a[1] := 100;
  Result := 1;
end;

function Bump(var v: Integer): Integer;
begin
  v := 100;
  Result := 1;
end;

procedure Local;
var n: Integer;
begin
  n := 30;
  n := n + Bump(n);
  PrintLn(n);
  n := 30;
  n := n + Bump(n) * 2;
  PrintLn(n);
end;

x := 30;
x := x + SetX;
PrintLn(x);
x := 30;
x := SetX + x;
PrintLn(x);
y := 30;
y := y + SetY;
PrintLn(y);
s := 'a';
s := s + SetS;
PrintLn(s);
a[1] := 30;
a[1] := a[1] + SetA;
PrintLn(a[1]);
Local;
