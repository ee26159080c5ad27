// Routine-typed variables and parameters: assigned, passed, called, reset to nil.
type TIntFunc = function(x: Integer): Integer;
type TNotify = procedure;
function Double(x: Integer): Integer; begin Result := x * 2; end;
function Square(x: Integer): Integer; begin Result := x * x; end;
procedure Hello; begin PrintLn('hello'); end;
function Apply(f: TIntFunc; v: Integer): Integer;
begin
  Result := f(v);
end;
var f: TIntFunc;
var g: TIntFunc;
var n: TNotify;
f := Double;
PrintLn(f(21));
g := f;
f := Square;
Print(f(5)); Print(' '); PrintLn(g(5));
PrintLn(Apply(Square, 9));
PrintLn(Apply(f, 3));
n := Hello;
n;
n();
n := nil;
n
