// is and as: the run-time class decides; nil is no instance and casts to nil.
type TA = class end;
type TB = class(TA) end;
type TC = class(TA) end;
var a: TA;
var b: TB;
a := TB.Create;
PrintLn(a is TA);
PrintLn(a is TB);
PrintLn(a is TC);
b := a as TB;
PrintLn(b = a);
a := nil;
PrintLn(a is TA);
PrintLn((a as TB) = nil);
a := TC.Create;
b := a as TB
