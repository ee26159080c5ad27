// Integer stores into a routine's own Integer variables and its Result. One passed by reference,
// by the routine itself or by a nested one, may hold a string a Variant parameter stored there:
// the next store replaces that string. Others hold Integers: stores, increments, a loop counter.
procedure Store(var v: Variant);
begin
  v := 'text';
end;

function Own(n: Integer): Integer;
var k: Integer;
begin
  Store(k);
  PrintLn(k);
  k := n;
  Result := k * 2;
end;

function ByNested(n: Integer): Integer;
var k: Integer;
begin
  procedure Fill;
  begin
    Store(k);
  end;
  Fill;
  PrintLn(k);
  k := n + 1;
  Result := k;
end;

function ResultPassed(n: Integer): Integer;
begin
  Store(Result);
  PrintLn(Result);
  Result := n - 1;
end;

function Sum(n: Integer): Integer;
var i, total: Integer;
begin
  total := 0;
  for i := 1 to n do
    total := total + i * i;
  Result := total;
  Result := Result + 1;
end;

PrintLn(Own(4));
PrintLn(ByNested(4));
PrintLn(ResultPassed(4));
PrintLn(Sum(4));
