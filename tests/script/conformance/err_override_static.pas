type TA = class procedure P; end;
type TB = class(TA) procedure P; override; end;
