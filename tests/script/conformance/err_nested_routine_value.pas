type TProc = procedure;
var p: TProc;
procedure Outer;
begin
  procedure Inner; begin end;
  p := Inner;
end;
Outer
