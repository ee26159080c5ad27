// The engine's run-time errors and failed operations are caught like raised exceptions: as
// EHostException objects naming the failure's class and message. A caught error leaves no message.
type EOther = class(Exception) end;
type TA = class end;
type TB = class end;
var a: array [1..3] of Integer;
var d: array of Integer;
var i, big: Integer;
var o: TObject;

procedure Show(e: Exception);
begin
  if e is EHostException then
    PrintLn((e as EHostException).ExceptionClass + ': ' + e.Message)
  else
    PrintLn('Exception: ' + e.Message);
end;

function At(k: Integer): Integer;
begin
  Result := a[k];
end;

function Deep(n: Integer): Integer;
begin
  Result := Deep(n + 1);
end;

i := 4;
try
  a[i] := 1;
  PrintLn('not reached');
except
  PrintLn('bounds caught without on clause');
end;
try
  a[i - 4] := 1;
except
  on e: EHostException do Show(e);
end;
d := [1, 2];
try
  PrintLn(d[2]);
except
  on e: Exception do Show(e);
end;
big := 2147483647;
try
  big := big + 1;
except
  on e: EHostException do Show(e);
end;
i := 0;
try
  PrintLn(10 div i);
except
  on e: EHostException do Show(e);
end;
try
  PrintLn(1 / i);
except
  on e: EHostException do Show(e);
end;
try
  o.Destroy;
except
  on e: EHostException do Show(e);
end;
o := TA.Create;
try
  PrintLn((o as TB) = nil);
except
  on e: EHostException do Show(e);
end;
try
  At(99);
except
  on e: Exception do Show(e);
end;
try
  Deep(0);
except
  on e: EHostException do Show(e);
end;
PrintLn(At(1));
// nested levels: an on clause that does not match sends the error on; a re-raise sends it on unchanged
try
  try
    a[9] := 0;
  except
    on e: EOther do PrintLn('wrong');
  end;
except
  on e: Exception do Show(e);
end;
try
  try
    a[0] := 0;
  except
    PrintLn('inner handler');
    raise;
  end;
except
  on e: EHostException do Show(e);
end;
// a failure inside a handler replaces the one handled
try
  try
    a[8] := 1;
  except
    i := 10 div i;
  end;
except
  on e: EHostException do Show(e);
end;
// finally parts run for run-time errors; a failure there replaces the error in flight
try
  try
    a[5] := 0;
  finally
    PrintLn('finally after a run-time error');
  end;
except
  PrintLn('outer handler');
end;
try
  try
    a[6] := 0;
  finally
    raise EOther.Create('replaced');
  end;
except
  on e: Exception do Show(e);
end;
// unhandled at last: recorded once, at the index
try
  try
    a[7] := 1;
  except
    raise;
  end;
finally
  PrintLn('last finally');
end;
PrintLn('not reached')
