// Loop bodies of two, three and four statements, where one of them leaves the step (continue), the
// loop (break) or the routine (exit), in every kind of loop; the statements after it run only when
// it completes normally.
var i, n: Integer;

function FirstOver(limit: Integer): Integer;
var k: Integer;
begin
  Result := -1;
  k := 0;
  while k < 100 do
  begin
    if k * k > limit then begin Result := k; exit; end;
    k := k + 1;
  end;
  Result := -2;
end;

procedure Steps(stop: Integer);
var k: Integer;
begin
  for k := 1 to 10 do
  begin
    Print(k);
    if k = stop then exit;
  end;
  Print('!');
end;

function Last4(stop: Integer): Integer;
var k: Integer;
begin
  Result := 0;
  k := 0;
  while True do
  begin
    k := k + 1;
    Result := Result + k;
    if k > 9 then break;
    if Result > stop then exit;
  end;
  Result := -Result;
end;

n := 0;
for i := 1 to 6 do begin if i mod 3 = 0 then continue; n := n + i; end;
Print(n); Print(' ');
n := 0;
for i := 6 downto 1 do begin if i = 2 then break; n := n + i; end;
Print(n); Print(' '); Print(i); Print(' ');
i := 0; n := 0;
while i < 10 do begin i := i + 1; if i > 4 then break; end;
Print(i); Print(' ');
i := 0;
while i < 6 do begin i := i + 1; if i mod 2 = 0 then continue else n := n + i; end;
Print(n); Print(' ');
i := 0; n := 0;
repeat if i = 3 then begin i := 5; continue; end; i := i + 1; until i >= 5;
Print(i); PrintLn('');
PrintLn(FirstOver(20));
Steps(3); PrintLn('');
Steps(11); PrintLn('');
n := 0;
for i := 1 to 5 do begin Print(i); if i = 2 then continue; Print('-'); end;
PrintLn('');
i := 0;
while i < 9 do begin i := i + 1; if i = 3 then continue; if i = 6 then break; Print(i); end;
Print(' '); PrintLn(i);
i := 0;
repeat i := i + 1; n := n + i; if n > 9 then break; Print(n); until i >= 9;
Print(' '); Print(i); Print(' '); PrintLn(n);
PrintLn(Last4(3));
PrintLn(Last4(50))
