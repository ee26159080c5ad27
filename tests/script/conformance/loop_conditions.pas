// While loops whose condition compares an Integer variable with a variable or a constant (on
// either side), in the main program and in a routine; Boolean elements as conditions, and an
// element condition whose index is out of range fails where it is.
var flags: array [1..4] of Boolean;
var i, n: Integer;

procedure Count(limit: Integer);
var k, steps: Integer;
begin
  k := 0;
  steps := 0;
  while k < limit do
  begin
    k := k + 1;
    steps := steps + 1;
  end;
  Print(steps); Print(' ');
  while 0 < k do k := k - 1;
  Print(k); Print(' ');
  while limit >= k do k := k + 2;
  PrintLn(k);
end;

n := 5;
i := 0; while i <= n do i := i + 1; Print(i); Print(' ');
i := 0; while i < 5 do i := i + 1; Print(i); Print(' ');
i := 9; while i > n do i := i - 1; Print(i); Print(' ');
i := 9; while i >= 3 do i := i - 2; Print(i); Print(' ');
i := 0; while i <> 6 do i := i + 3; Print(i); Print(' ');
i := 4; while i = 4 do i := 7; Print(i); Print(' ');
i := 0; while 3 > i do i := i + 1; Print(i); Print(' ');
i := 0; while 3 >= i do i := i + 1; Print(i); Print(' ');
i := 0; while 10 <> i do i := i + 5; PrintLn(i);
Count(3);
flags[1] := True;
flags[2] := True;
i := 1;
while flags[i] do i := i + 1;
PrintLn(i);
i := 5;
if flags[i] then PrintLn('not reached');
PrintLn('not reached')
