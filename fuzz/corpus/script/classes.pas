type TShape = class
  FName: String;
  constructor Create(n: String);
  function Area: Float; virtual;
  property Name: String read FName write FName;
end;
type TSquare = class(TShape)
  Side: Float;
  function Area: Float; override;
end;
constructor TShape.Create(n: String);
begin
  FName := n;
end;
function TShape.Area: Float;
begin
  Result := 0;
end;
function TSquare.Area: Float;
begin
  Result := Side * Side;
end;
var s: TShape;
s := TSquare.Create('sq');
TSquare(s).Side := 3;
if s is TSquare then PrintLn(s.Name);
PrintLn(s.Area);
