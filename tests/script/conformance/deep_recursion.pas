function Down(n: Integer): Integer;
begin
  if n = 0 then Result := 0 else Result := Down(n - 1) + 1;
end;
PrintLn(Down(500));
PrintLn(Down(200000))
