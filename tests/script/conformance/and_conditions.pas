// Conditions of the form `a and b` in while, repeat and if: the second side runs only when the
// first holds, both in order, nested ands and ors keep their meaning, and a failure in the second
// side is reported as before.
var i, z: Integer;
var log: String;

function Note(s: String; v: Boolean): Boolean;
begin
  log := log + s;
  Result := v;
end;

i := 0;
log := '';
while Note('a', i < 3) and Note('b', i <> 1) do
  i := i + 1;
PrintLn(log + ' ' + IntToStr(i));
log := '';
i := 0;
repeat
  i := i + 1;
until Note('c', i > 2) and Note('d', i > 3);
PrintLn(log + ' ' + IntToStr(i));
log := '';
for i := 0 to 3 do
  if Note('e', i mod 2 = 1) and Note('f', i > 1) then log := log + '!';
PrintLn(log);
log := '';
z := 0;
if (z <> 0) and (10 div z > 1) then PrintLn('not reached') else PrintLn('short-circuit');
if Note('g', True) and Note('h', True) and Note('i', False) then PrintLn('not reached');
if Note('j', False) or Note('k', True) and Note('l', True) then log := log + '!';
PrintLn(log);
i := 0;
while (i < 10) and (10 div z > 0) do
  i := i + 1
