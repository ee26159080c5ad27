// Float products with a constant factor (2.0 * x * y, multiplied left to right) and Float arithmetic
// assigned straight into variables, against the same operations through a routine (the general
// path): overflow to infinity, NaN and the widened Integer factor included.
var x, y, r, g, y0: Float;
var i: Integer;

function Twice(v: Float): Float;
begin
  Result := 2.0 * v;
end;

procedure Compare(what: String);
begin
  if (r = g) or ((r <> r) and (g <> g)) then PrintLn(what + ': same')
  else PrintLn(what + ': ' + FloatToStr(r) + ' <> ' + FloatToStr(g));
end;

function Orbit(cx, cy: Float): Integer;
var zx, zy, t: Float;
begin
  zx := 0.0;
  zy := 0.0;
  Result := 0;
  while (Result < 50) and (zx * zx + zy * zy <= 4.0) do
  begin
    t := zx * zx - zy * zy + cx;
    zy := 2.0 * zx * zy + cy;
    zx := t;
    Result := Result + 1;
  end;
end;

x := 1.5;
y := 2.25;
y0 := 0.125;
r := 2.0 * x * y + y0;
g := Twice(x) * y + y0;
PrintLn(r);
Compare('sum');
r := y0 - 0.5 * x * y;
g := y0 - Twice(x) / 4.0 * y;
Compare('difference');
// (2.0 * x) * y overflows where 2.0 * (x * y) would not: the order stays left to right.
x := 1.0E308;
y := 0.5;
r := 2.0 * x * y;
g := Twice(x) * y;
PrintLn(r > 1.0E308);
Compare('overflow');
x := x * 10.0;
x := x - x;
r := 2.0 * x * y;
g := Twice(x) * y;
PrintLn(r <> r);
Compare('NaN');
i := 3;
x := 0.75;
r := 2.0 * i * x;
g := Twice(i) * x;
PrintLn(r);
Compare('widened');
PrintLn(Orbit(-0.5, 0.5));
PrintLn(Orbit(0.3, 0.6));
y := 0.0;
r := x / y
