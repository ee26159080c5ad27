// Integer sums of products of variables (i * 7, 7 * i, i * j), div and mod by constant divisors,
// and arithmetic assigned straight into variables, checked against the same operations on
// variables (the general path) and against values worked out by hand; overflow and division by
// zero keep their messages.
var a, i, j, s, d, bad: Integer;
var dividends: array [0..12] of Integer;
var divisors: array [0..9] of Integer;

procedure Check(what: String; fast, general: Integer);
begin
  if fast <> general then PrintLn(what + ': ' + IntToStr(fast) + ' <> ' + IntToStr(general));
end;

procedure Fails(what: String; k: Integer);
begin
  try
    case k of
      0: s := (s + i * 1073741824) mod 3;
      1: s := 7 * i + 2147483647;
      2: s := i mod 0;
      3: s := a div (0 - 1);
      4: s := a div 0;
    end;
    PrintLn(what + ': no error');
  except
    on e: Exception do PrintLn(what + ': ' + e.Message);
  end;
end;

function Local(n: Integer): Integer;
var k, t: Integer;
begin
  t := 0;
  for k := 1 to n do
    t := (t * 3 + k * 7) mod 1000003;
  if n > 1 then t := t + Local(n - 1) mod 10;
  Result := t;
end;

dividends[0] := 0; dividends[1] := 1; dividends[2] := -1; dividends[3] := 6; dividends[4] := -6;
dividends[5] := 7; dividends[6] := -8; dividends[7] := 1000002; dividends[8] := 1000003;
dividends[9] := 2147483647; dividends[10] := -2147483647; dividends[11] := -2147483647 - 1;
dividends[12] := 123456789;
divisors[0] := 2; divisors[1] := -2; divisors[2] := 3; divisors[3] := 7; divisors[4] := -7;
divisors[5] := 1000003; divisors[6] := 65536; divisors[7] := 2147483647; divisors[8] := -2147483647;
divisors[9] := 1;
for i := 0 to 12 do begin
  a := dividends[i];
  d := divisors[0]; Check('div 2', a div 2, a div d); Check('mod 2', a mod 2, a mod d);
  d := divisors[1]; Check('div -2', a div -2, a div d); Check('mod -2', a mod -2, a mod d);
  d := divisors[2]; Check('div 3', a div 3, a div d); Check('mod 3', a mod 3, a mod d);
  d := divisors[3]; Check('div 7', a div 7, a div d); Check('mod 7', a mod 7, a mod d);
  d := divisors[4]; Check('div -7', a div -7, a div d); Check('mod -7', a mod -7, a mod d);
  d := divisors[5]; Check('div 1000003', a div 1000003, a div d); Check('mod 1000003', a mod 1000003, a mod d);
  d := divisors[6]; Check('div 65536', a div 65536, a div d); Check('mod 65536', a mod 65536, a mod d);
  d := divisors[7]; Check('div max', a div 2147483647, a div d); Check('mod max', a mod 2147483647, a mod d);
  d := divisors[8]; Check('div -max', a div -2147483647, a div d); Check('mod -max', a mod -2147483647, a mod d);
  d := divisors[9]; Check('div 1', a div 1, a div d); Check('mod 1', a mod 1, a mod d);
  Check('div min', a div (-2147483647 - 1), a div dividends[11]);
  Check('mod min', a mod (-2147483647 - 1), a mod dividends[11]);
end;
a := -2147483647 - 1;
PrintLn(a div 2);
PrintLn(a mod 7);
PrintLn(a div -3);
PrintLn(-7 mod 3);
PrintLn(a mod -1);
a := -17;
PrintLn(a div 5);
PrintLn(a mod 5);
PrintLn(a div -5);
PrintLn(a mod -5);
// Sums of products, the product on either side and with its factors either way round.
s := 0;
j := 3;
for i := 1 to 1000 do
  s := (s + i * 7) mod 1000003;
PrintLn(s);
for i := 1 to 1000 do
  s := (7 * i - s) mod 1000003;
PrintLn(s);
for i := 1 to 1000 do
  s := (i * j + s * 3) mod 1000003;
PrintLn(s);
PrintLn(Local(20));
// Errors keep their messages: the product's overflow, the sum's, div and mod by zero, div by -1.
i := 5;
a := -2147483647 - 1;
Fails('product', 0);
Fails('sum', 1);
Fails('mod 0', 2);
Fails('div -1', 3);
Fails('div 0', 4);
bad := i * 1073741824 + 1
