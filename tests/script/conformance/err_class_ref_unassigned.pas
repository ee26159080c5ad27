// A class-of variable holds no class until one is assigned.
type TShape = class
  constructor Create; virtual;
end;
constructor TShape.Create; begin end;
var c: class of TShape;
var s: TShape;
s := c.Create
