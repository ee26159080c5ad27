// A declared method without a body; the message names it with its parameter and result types.
type TA = class function F(a: Integer; const s: String): String; end;
var a: TA;
