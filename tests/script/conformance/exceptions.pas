// try/except, try/finally, raise and re-raise; host failures are caught like raised values.
var i: Integer;
try
  PrintLn('protected');
  i := 10 div i;
  PrintLn('not reached');
except
  PrintLn('division failed');
end;
try
  try
    raise 'inner';
  finally
    PrintLn('finally runs');
  end;
except
  PrintLn('outer caught');
end;
try
  raise 'text';
except
  on n: Integer do PrintLn('not an Integer');
  on s: String do PrintLn('caught ' + s);
end;
try
  try
    raise 42;
  except
    on s: String do PrintLn('wrong');
  end;
except
  on n: Integer do PrintLn(n);
end;
try
  try
    raise 'again';
  except
    PrintLn('handling');
    raise;
  end;
except
  on s: String do PrintLn('re-raised ' + s);
end;
try
  raise 1.5;
except
  on s: String do PrintLn('wrong');
else
  PrintLn('else part');
end;
procedure Early;
begin
  try
    exit;
  finally
    PrintLn('finally on exit');
  end;
end;
Early;
for i := 1 to 3 do
  try
    if i = 2 then break;
  finally
    Print(i);
  end;
PrintLn('');
raise 'unhandled'
