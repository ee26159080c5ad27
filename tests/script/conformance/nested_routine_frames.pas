// Nested routines read the frame of the call that encloses them, also when the enclosing routine
// runs again further down (recursion through other routines, three levels deep) and after a
// failure left frames early; a failed argument leaves the stack as it was.
var log: String;

function Outer(n: Integer): Integer; forward;

// A top-level routine without nested routines, called from the deepest level.
function Relay(n: Integer): Integer;
begin
  Result := Outer(n) + 1;
end;

function Outer(n: Integer): Integer;
var depth: Integer;
begin
  depth := n * 10;
  function Mid(k: Integer): Integer;
  var own: Integer;
  begin
    own := k + 1;
    function Deep(j: Integer): Integer;
    var inner: Integer;
    begin
      inner := 0;
      if j > 0 then inner := Relay(j - 1);
      // Read after the recursion: this call's Outer and Mid frames, not the last ones entered.
      Result := depth * 1000 + own * 100 + inner;
      log := log + IntToStr(depth) + '/' + IntToStr(own) + ' ';
    end;
    Result := Deep(k);
    own := own + 1;
  end;
  Result := Mid(n);
end;

// A var parameter of the enclosing routine written from the nested one.
procedure Count(var total: Integer; times: Integer);
begin
  procedure Step(k: Integer);
  begin
    total := total + k;
    if k > 1 then Step(k - 1);
  end;
  Step(times);
end;

// A failure inside a nested call, caught in the enclosing routine: its frame is its own again.
function Guarded(n: Integer): Integer;
var mine: Integer;
begin
  mine := n;
  function Fail(k: Integer): Integer;
  begin
    if k = 0 then raise Exception.Create('deep');
    Result := Fail(k - 1) + mine;
  end;
  try
    Result := Fail(n);
  except
    on e: Exception do Result := mine * 7;
  end;
  if n > 1 then Result := Result + Guarded(n - 1) + mine;
end;

function Boom(k: Integer): Integer;
begin
  if k > 0 then raise Exception.Create('boom');
  Result := k;
end;

function Pair(a: Integer; b: String; c: Integer): String;
begin
  Result := IntToStr(a) + b + IntToStr(c);
end;

PrintLn(Outer(3));
PrintLn(log);
var t: Integer = 5;
Count(t, 4);
PrintLn(t);
PrintLn(Guarded(3));
// The second argument holds a string when the third fails: nothing of the call stays behind.
var i: Integer;
for i := 1 to 3 do begin
  try
    PrintLn(Pair(i, 'x' + IntToStr(i), Boom(i - 2)));
  except
    on e: Exception do PrintLn(e.Message);
  end;
end;
PrintLn(Outer(1));
