// Float stores into Float variables of the main program that hold only Floats: as a declaration's
// value (the first value its slot holds), from a variable, a constant, an Integer widened, and
// sums and differences of such variables and their products; each store replaces the last.
var x: Float = 1.5;
var y: Float = x * x + 0.75;
var n: Integer = 3;
var t: Float;
PrintLn(y);
t := y;
PrintLn(t);
t := 2;
PrintLn(t);
t := n;
PrintLn(t / 2);
t := x * x - y * y + x;
PrintLn(t);
y := 2.0 * x * y + t;
PrintLn(y);
x := t - x;
PrintLn(x);
t := x + n;
PrintLn(t);
