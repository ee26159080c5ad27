// A class method is implemented with CLASS in front, and only there.
type TA = class
  class procedure P;
end;
procedure TA.P;
begin
end;
