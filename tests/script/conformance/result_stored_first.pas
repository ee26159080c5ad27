// Routines of one Integer parameter whose Result may or may not be stored before it is read:
// where a path reads it first (in the body, through a host routine, a nested routine or the class
// reference of an `is`),
// it holds its default; where every path stores it first, calls return what was stored.
function Fib(n: Integer): Integer;
begin
  if n < 2 then
    Result := n
  else
    Result := Fib(n - 1) + Fib(n - 2);
end;

function Twice(n: Integer): Integer;
begin
  if n > 5 then Result := 7;
  Result := Result * 2;
end;

function Probe(n: Integer): Integer;
begin
  if n > 0 then Result := n;
  if VarIsEmpty(Result) then Result := -1;
end;

function Outer(n: Integer): Integer;
begin
  procedure Show;
  begin
    PrintLn('Result before: ' + IntToStr(Result));
  end;
  Show;
  Result := n;
end;

type TA = class end;
type TAClass = class of TA;
var obj: TA;

function Pick(v: Variant): TAClass;
begin
  PrintLn(VarIsEmpty(v));
  Result := TA;
end;

function IsPicked(n: Integer): Integer;
begin
  if obj is Pick(Result) then Result := n + 1 else Result := n;
end;

procedure Store(var v: Variant);
begin
  v := 'text';
end;

function Passed(n: Integer): Integer;
begin
  procedure Fill;
  begin
    Store(Result);
  end;
  Result := n;
  if n > 0 then Fill;
end;

// Called from a nested routine: a call from a level that has nested routines keeps its frame base
// for them, which takes the general call.
procedure Main;
begin
  procedure Run;
  begin
    PrintLn(Fib(20));
    PrintLn(Twice(3));
    PrintLn(Twice(9));
    PrintLn(Probe(0));
    PrintLn(Probe(4));
    PrintLn(Outer(5));
    PrintLn(IsPicked(6));
    PrintLn(Passed(0));
    PrintLn(Passed(1));
    try
      PrintLn(Passed(1) + 1);
    except
      on e: Exception do PrintLn(e.Message);
    end;
  end;
  Run;
end;

obj := TA.Create;
Main;
