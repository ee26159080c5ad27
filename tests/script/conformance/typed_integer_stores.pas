// Integer operations stored into Integer variables of the main program, also as a declaration's
// value (the first value its slot holds); a failing operation leaves the variable as it was.
var a: Integer = 6;
var b: Integer = a * 7;
PrintLn(b + 1);
b := (b + a) mod 5;
PrintLn(b * 2);
var c: Integer = b - a;
PrintLn(c * c);
b := 2147483647;
try
  b := b * a;
except
  on e: Exception do PrintLn(e.Message);
end;
PrintLn(b - 1);
c := b + a;
