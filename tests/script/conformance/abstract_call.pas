// A descendant that does not override an abstract method can be created; calling the method
// through it finds no body.
type TShape = class
  function Area: Float; virtual; abstract;
  function Twice: Float;
end;
type TBlob = class(TShape)
end;
type TDisc = class(TShape)
  function Area: Float; override;
end;
function TShape.Twice: Float; begin Result := 2 * Area; end;
function TDisc.Area: Float; begin Result := 1; end;
var s: TShape;
s := TDisc.Create;
PrintLn(s.Twice);
s := TBlob.Create;
PrintLn(s.Twice)
