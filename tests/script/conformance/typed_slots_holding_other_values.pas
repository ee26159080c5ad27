// Typed arithmetic and assignments on variables given their values through a Variant: the values
// convert, or fail, as the general conversions say.
var v: Variant;
var f, g, h: Float;
var i, j, k: Integer;

v := 3;
f := v;          // an Integer in a Float variable
g := f * 2.5 + f;
h := 2.0 * f * f;
PrintLn(g);
PrintLn(h);
v := '1.5';
f := v;          // a numeric string in a Float variable
g := f * f;
PrintLn(g);
v := 2.5;
i := v;          // a Float in an Integer variable
PrintLn(i);
v := 7;
i := v;
j := i * 3 + i;
k := (j + i * 7) mod 5;
PrintLn(j);
PrintLn(k);
j := 5;
j := j + 1;
PrintLn(j);
v := 'abc';
f := v;
g := f * 2.0
