type TShape = class
  FName: String;
  constructor Create(n: String); begin FName := n; end;
  function Area: Float; virtual; begin Result := 0; end;
  property Name: String read FName write FName;
end;
type TSquare = class(TShape)
  Side: Float;
  function Area: Float; override; begin Result := Side * Side; end;
end;
var s: TShape := TSquare.Create('sq');
TSquare(s).Side := 3;
if s is TSquare then PrintLn(s.Name + ' ' + FloatToStr(s.Area));
