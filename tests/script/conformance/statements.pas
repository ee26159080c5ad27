// Every statement kind of a top-level script, with Pascal's loop semantics.
var i: Integer;
var j: Integer;
var v: Variant;
begin end;
begin ; ; end;
if i = 0 then PrintLn('if then') else PrintLn('wrong');
if i <> 0 then else PrintLn('empty then part');
for i := 1 to 3 do Print(i);
Print(' to leaves '); PrintLn(i);
for i := 3 to 1 do Print('never');
Print('zero runs leave '); PrintLn(i);
for i := 5 downto 5 do Print(i);
Print(' downto leaves '); PrintLn(i);
for i := 1 to 3 do begin Print(i); i := 100; end;
Print(' body cannot end it: '); PrintLn(i);
j := 0;
for i := 1 to 10 do begin if i mod 2 = 0 then continue; if i > 7 then break; j := j + i; end;
Print('odd sum '); Print(j); Print(' break keeps '); PrintLn(i);
i := 0;
while i < 5 do i := i + 2;
PrintLn(i);
repeat i := i - 1; if i = 4 then continue; Print(i) until i <= 2;
PrintLn('');
for i := 0 to 6 do
  case i of
    0: Print('zero ');
    1, 3..4: Print('some ');
    5: begin Print('five'); Print(' ') end;
  else
    Print('other ');
    Print('! ')
  end;
PrintLn('');
v := 'b';
case v of 'a': PrintLn('a'); 'b'..'c': PrintLn('b to c'); end;
case 2.5 of 1..2: PrintLn('low'); 2..3: PrintLn('range with Float value'); end;
begin
  var local: Integer = 7;
  PrintLn(local);
end;
for i := 1 to 2 do
  for j := 1 to 2 do begin
    if j = 2 then break;
    Print(i); Print(j); Print(' ');
  end;
PrintLn('');
PrintLn('before exit');
if i > 0 then exit;
PrintLn('not reached')
