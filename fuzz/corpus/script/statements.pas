var a: array of Integer;
var i, total: Integer;
a.SetLength(5);
for i := 0 to a.High do a[i] := i * i;
while total < 10 do Inc(total, a[2]);
repeat Dec(total) until total < 3;
case total of 0..2: PrintLn('low'); else PrintLn('other'); end;
try
  raise Exception.Create('boom');
except
  on e: Exception do PrintLn(e.Message);
end;
procedure Rec(n: Integer); begin if n > 0 then Rec(n - 1); end;
Rec(50);
