type TA = class procedure P; end;
var a: TA;
