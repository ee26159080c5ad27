// A record a function returns, assigned or passed by value: the function runs once, and the
// objects the record holds live only as long as its copies.
type TTag = class
  Name: String;
  destructor Destroy; override;
end;
destructor TTag.Destroy;
begin
  PrintLn('destroy ' + Name);
end;
type TPair = record
  A: Integer;
  Tag: TTag;
end;
var calls: Integer;
function Next(AName: String): TPair;
begin
  calls := calls + 1;
  Result.A := calls;
  Result.Tag := TTag.Create;
  Result.Tag.Name := AName;
end;
procedure Show(p: TPair);
begin
  Print(p.A);
  PrintLn(' ' + p.Tag.Name);
end;
var p: TPair;
p := Next('assigned');
PrintLn(calls);
p.Tag := nil;
PrintLn('copy cleared');
Show(Next('passed'));
PrintLn('after call');
PrintLn(calls);
