// Hiding a virtual method without override is a warning; the script still runs.
type TA = class procedure P; virtual; end;
type TB = class(TA) procedure P; end;
procedure TA.P; begin PrintLn('A'); end;
procedure TB.P; begin PrintLn('B'); end;
var a: TA;
a := TB.Create;
a.P
