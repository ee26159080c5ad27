type TPoint = record X, Y: Integer; end;
const Names: array [0..2] of String = ('a', 'b', 'c');
var p: TPoint;
var s: String := 'Hello';
p.X := Length(s); p.Y := Pos('l', s);
s := Copy(s, 2, 3) + Names[1] + IntToStr(p.X div p.Y) + UpperCase(s);
PrintLn(s);
function Twice(f: Float): Float; begin Result := f * 2; end;
PrintLn(Twice(1.5) / 0.5);
