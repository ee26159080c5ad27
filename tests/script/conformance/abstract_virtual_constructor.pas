// Through a virtual constructor the class is known only at run time: creating an abstract one
// is an execution error. Overriding the abstract method makes the descendant creatable.
type TShape = class
  constructor Make; virtual;
  function Area: Float; virtual; abstract;
end;
type TSquare = class(TShape)
  function Area: Float; override;
end;
type TShapeClass = class of TShape;
constructor TShape.Make; begin end;
function TSquare.Area: Float; begin Result := 4; end;
var c: TShapeClass;
c := TSquare;
PrintLn(c.Make.Area);
c := TShape;
PrintLn(c.Make.Area)
