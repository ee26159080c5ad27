// Exception objects: on clauses match the run-time class; an unhandled one names its class and
// Message.
type EMine = class(Exception) Code: Integer; end;
var e: Exception;
try
  raise Exception.Create('plain');
except
  on x: EMine do PrintLn('wrong');
  on x: Exception do PrintLn('caught ' + x.Message);
end;
e := EMine.Create('mine');
try
  raise e;
except
  on x: EMine do PrintLn('run-time class ' + x.Message);
end;
raise EMine.Create('left alone')
