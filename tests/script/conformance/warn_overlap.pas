// Hiding a virtual method without override is a warning, also when the new method is virtual
// itself; the script still runs.
type TA = class procedure P; virtual; end;
type TB = class(TA) procedure P; end;
type TC = class(TA) procedure P; virtual; end;
procedure TA.P; begin PrintLn('A'); end;
procedure TB.P; begin PrintLn('B'); end;
procedure TC.P; begin PrintLn('C'); end;
var a: TA;
a := TB.Create;
a.P;
a := TC.Create;
a.P
