// A class has one default property; a subclass may declare its own.
type TTable = class
  function Get(i: Integer): String;
  property Items[i: Integer]: String read Get; default;
end;
type TMore = class(TTable)
  property Names[i: Integer]: String read Get; default;
  property Titles[i: Integer]: String read Get; default;
end;
