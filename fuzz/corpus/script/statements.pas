var a: array of Integer;
var i, total: Integer;
procedure Rec(n: Integer);
begin
  if n > 0 then Rec(n - 1);
end;
a := [0, 0, 0, 0, 0];
for i := 0 to High(a) do a[i] := i * i;
while total < 10 do total := total + a[2];
repeat total := total - 1 until total < 3;
case total of 0..2: PrintLn('low'); else PrintLn('other'); end;
try
  raise Exception.Create('boom');
except
  on e: Exception do PrintLn(e.Message);
end;
Rec(50);
