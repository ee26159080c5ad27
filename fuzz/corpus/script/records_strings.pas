type TPoint = record X, Y: Integer; end;
var p: TPoint;
var s: String;
function Twice(f: Float): Float;
begin
  Result := f * 2;
end;
s := 'Hello';
p.X := Length(s); p.Y := 2;
s := s + ' ' + s[2];
PrintLn(p.X div p.Y);
PrintLn(s);
PrintLn(Twice(1.5) / 0.5);
