// Float sums and differences of products of variables, globals and locals, also of an Integer
// variable widened to Float, and as a comparison's operand.
var x: Float = 1.5;
var y: Float = 2.25;
var i: Integer = 3;
PrintLn(x * x + y * y);
PrintLn(x * x - y * y);
PrintLn(i * x + x * i);
PrintLn(x * y * 2.0 - y * x);
PrintLn(x * x + y * y <= 7.3125);
PrintLn(x * x + y * y < 7.3125);
function Norm(a, b: Float; n: Integer): Float;
var c: Float;
begin
  c := a * b;
  Result := a * a + b * b - c * c + n * a;
end;
PrintLn(Norm(x, y, i))
