// An abstract method takes no body; the message does not stop the compilation.
type TShape = class
  procedure Draw; virtual; abstract;
end;
procedure TShape.Draw;
begin
end;
var x: Integer = 'text';
