// Raising a class reference, which is no object: the on clause for objects of that class does not
// take it, and the run ends at the raise without naming an object's class.
type EMine = class(Exception) end;
try
  raise EMine;
except
  on x: EMine do PrintLn('an object');
end;
PrintLn('not reached');
