// Routines: recursion, var, const and default parameters, FORWARD, nesting, exit and locals.
function Fib(n: Integer): Integer;
begin
  if n < 2 then
    Result := n
  else
    Result := Fib(n - 1) + Fib(n - 2);
end;
PrintLn(Fib(20));

procedure Swap(var a, b: Integer);
var t: Integer;
begin
  t := a; a := b; b := t;
end;
var x: Integer = 1;
var y: Integer = 2;
Swap(x, y);
Print(x); PrintLn(y);

function Greet(const name: String; greeting: String = 'Hello'): String;
begin
  Result := greeting + ', ' + name;
end;
PrintLn(Greet('you'));
PrintLn(Greet('you', 'Hi'));
PrintLn(Greet('y' + 'ou', 'Bye'));

function IsEven(n: Integer): Boolean; forward;
function IsOdd(n: Integer): Boolean;
begin
  if n = 0 then Result := False else Result := IsEven(n - 1);
end;
function IsEven(n: Integer): Boolean;
begin
  if n = 0 then Result := True else Result := IsOdd(n - 1);
end;
PrintLn(IsOdd(7));

function SumTo(n: Integer): Integer;
var total: Integer;
var i: Integer;
begin
  procedure Add(k: Integer);
  begin
    total := total + k;
  end;
  for i := 1 to n do Add(i);
  Result := total;
end;
PrintLn(SumTo(10));

function FirstOver(limit: Integer): Integer;
var i: Integer;
begin
  Result := -1;
  for i := 1 to 100 do
    if i * i > limit then begin Result := i; exit; end;
  Result := -2;
end;
PrintLn(FirstOver(50));

var counter: Integer;
procedure Bump;
begin
  counter := counter + 1;
end;
Bump; Bump();
PrintLn(counter);

function Twice(f: Float): Float;
begin
  Result := f * 2;
end;
PrintLn(Twice(3))
