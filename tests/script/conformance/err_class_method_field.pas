// A class method has no object: its class's fields are out of reach.
type TA = class
  Value: Integer;
  class procedure P;
end;
class procedure TA.P;
begin
  Value := 1;
end;
