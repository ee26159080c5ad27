// For loops over Integer counters of the main program: a counter at an end of the Integer range
// stays at its bound when the loop ends, and a routine's loop over such a counter leaves it where
// the loop stopped.
var k: Integer;
procedure Count;
begin
  for k := 1 to 3 do
    if k = 2 then Exit;
end;
for k := 2147483646 to 2147483647 do Print(k);
PrintLn(' ' + IntToStr(k));
for k := -2147483647 downto -2147483647 - 1 do Print(k);
PrintLn(' ' + IntToStr(k));
Count;
PrintLn(k * 10);
