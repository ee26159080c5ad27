// Calls whose arguments are plain values: every call starts from a fresh Result, and the slots
// a finished frame leaves behind hold nothing the next call could see.

// Result starts empty on every call, also when it is appended to in place.
function Tag(n: Integer; mark: String): String;
begin
  Result := Result + mark;
  if n > 0 then Result := Result + '-' + Tag(n - 1, mark + 'x');
end;

// Each parameter type keeps its value through nested calls.
procedure Mix(a: Integer; b: Float; c: String; d: Boolean);
begin
  if a > 0 then Mix(a - 1, b * 2, c + '!', not d);
  PrintLn(a);
  PrintLn(b);
  PrintLn(c);
  PrintLn(d);
end;

// An unassigned Integer Result and an unassigned local read as 0 in every call.
function Untouched(n: Integer): Integer;
var local: Integer;
begin
  if n > 0 then Result := Untouched(n - 1) + local + 1;
end;

var i: Integer;
for i := 1 to 2 do PrintLn(Tag(3, 'a'));
Mix(2, 1.5, 'x', True);
PrintLn(Untouched(5));
PrintLn(Untouched(0));
