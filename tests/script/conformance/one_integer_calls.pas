// Routines whose frame holds one Integer parameter and a Result: every call starts from the
// Result's default, a Variant Result may take a string, and a call that fails leaves its caller's
// frame as it was for the calls after it. Elements indexed by a plain Integer variable are read
// and written in range, and an index below the bounds fails where it is.
function Half(n: Integer): Integer;
begin
  if n > 1 then Result := Half(n - 2) + 1;
end;

function Word(n: Integer): Variant;
begin
  if n = 0 then Result := 'x'
  else if n > 0 then Result := Word(n - 1) + 'y';
end;

function Checked(n: Integer): Integer;
begin
  if n > 3 then raise Exception.Create('too big: ' + IntToStr(n));
  Result := Checked(n + 1) + n;
end;

var flags: array [3..5] of Boolean;
var i, k: Integer;
PrintLn(Half(9));
PrintLn(Half(1));
PrintLn(Word(3));
PrintLn(VarIsEmpty(Word(-1)));
for i := 1 to 2 do
  try
    PrintLn(Checked(i));
  except
    on e: Exception do PrintLn(e.Message + ', then ' + IntToStr(Half(i + 5)));
  end;
for i := 3 to 5 do
  flags[i] := i <> 4;
for i := 3 to 5 do
  if flags[i] then k := k + i;
PrintLn(k);
i := 2;
flags[i] := True;
PrintLn('not reached')
