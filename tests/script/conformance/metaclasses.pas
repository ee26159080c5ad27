// Class references: a class-of variable creates objects of the class it holds through a virtual
// constructor; a static constructor (TObject's) makes the declared class; is and as test against the held class.
type TShape = class
  Name: String;
  constructor Create(AName: String); virtual;
  function Area: Float; virtual;
end;
type TSquare = class(TShape)
  Side: Float;
  constructor Create(AName: String); override;
  function Area: Float; override;
end;
type TCircle = class(TShape)
  function Area: Float; override;
end;
type TShapeClass = class of TShape;
type TPlain = class end;
type TPlainer = class(TPlain) end;
constructor TShape.Create(AName: String);
begin
  Name := AName;
end;
function TShape.Area: Float;
begin
  Result := 0;
end;
constructor TSquare.Create(AName: String);
begin
  inherited Create(AName + '!');
  Side := 3;
end;
function TSquare.Area: Float;
begin
  Result := Side * Side;
end;
function TCircle.Area: Float;
begin
  Result := 3;
end;
function Make(c: TShapeClass; n: String): TShape;
begin
  Result := c.Create(n);
end;
var c: TShapeClass;
var s: TShape;
var k: class of TSquare;
c := TSquare;
s := c.Create('sq');
PrintLn(s.Name);
PrintLn(s.Area);
PrintLn(s is TSquare);
c := TCircle;
s := Make(c, 'ci');
PrintLn(s.Name);
PrintLn(s.Area);
PrintLn(s is TSquare);
PrintLn(s is c);
k := TSquare;
c := k;
PrintLn(s is c);
s := Make(TShape, 'plain');
PrintLn(s.Name);
PrintLn(s.Area);
var p: class of TPlain;
p := TPlainer;
PrintLn(p.Create is TPlainer);
s := TCircle.Create('x');
s := s as c;
