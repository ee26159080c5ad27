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
