// While conditions `a and b` whose left side compares an Integer variable: the right side runs
// only while the left holds, in the main program and in a routine, and the loop ends on either.
var i, n: Integer;
var log: String;

function Note(s: String; v: Boolean): Boolean;
begin
  log := log + s;
  Result := v;
end;

procedure Local(limit: Integer);
var k: Integer;
begin
  k := 0;
  while (k < limit) and Note('k', k <> 2) do k := k + 1;
  PrintLn(log + ' ' + IntToStr(k));
end;

n := 3;
log := '';
i := 0;
while (i < n) and Note('m', True) do i := i + 1;
PrintLn(log + ' ' + IntToStr(i));
log := '';
i := 0;
while (5 > i) and Note('n', i <> 1) do i := i + 1;
PrintLn(log + ' ' + IntToStr(i));
log := '';
Local(5);
log := '';
Local(1);
