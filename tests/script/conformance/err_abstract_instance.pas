// A class with an abstract method of its own cannot be created through a static constructor.
type TShape = class
  function Area: Float; virtual; abstract;
end;
var s: TShape;
s := TShape.Create;
PrintLn('not reached')
