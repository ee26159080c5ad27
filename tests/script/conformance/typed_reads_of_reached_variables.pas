// Variables of the main program that a reference reaches, or that an in-place sum or their own
// declaration writes: typed arithmetic on them sees what was stored, converted as the general
// conversions say, with or without optimisation.
procedure Store(var v: Variant; value: Variant);
begin
  v := value;
end;

var f, g, s: Float;
var n, m: Integer;
var v: Variant;
f := 1.5;
g := 2.0;
s := f * g + g;
PrintLn(s);
Store(f, 4);        // an Integer in a Float variable
PrintLn(f * g + g);
PrintLn(2.0 * f * g);
Store(n, 2.5);      // a Float in an Integer variable
PrintLn(n + n);
Store(g, 'text');
PrintLn(g);
// An Integer variable keeps an Integer when a Float is added in place, a Float variable a Float.
m := 5;
v := 2.5;
m := m + v;
PrintLn(m);
PrintLn(m * 2);
s := s + v;
PrintLn(s * 2.0);
// A declaration whose value reads the variable itself.
var k: Integer = k + 1;
PrintLn(k * 3);
var r: Float = (1.5 * r + 2) * 2;
PrintLn(r * 2.0);
// Declarations whose value does not name the variable store a value of its type before any read.
var p: Integer = 7;
PrintLn(p * 3);
var q: Float = 3;
PrintLn(q * 0.5);
v := 2.5;
var w: Integer = v;
PrintLn(w * 2);
for n := 1 to 2 do
begin
  var c: Integer = c + n;
  PrintLn(c * 10);
end;
