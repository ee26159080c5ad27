// A time-out ends the run: no handler catches it and no finally part runs after it.
try
  try
    while True do ;
  finally
    PrintLn('finally');
  end;
except
  PrintLn('swallowed');
end;
PrintLn('after')
