type TProc = procedure(var x: Integer);
procedure ByValue(x: Integer); begin end;
var p: TProc;
p := ByValue
