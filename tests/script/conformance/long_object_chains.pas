// Long chains of objects end without nesting a native call per link: a list dropped at once,
// and a ring that only the cycle collection can free.
type TLink = class
  Next: TLink;
end;
var head, n: TLink;
var i: Integer;
for i := 1 to 200000 do
begin
  n := TLink.Create;
  n.Next := head;
  head := n;
end;
n := nil;
head := nil;
PrintLn('list dropped');
head := TLink.Create;
n := head;
for i := 1 to 200000 do
begin
  n.Next := TLink.Create;
  n := n.Next;
end;
n.Next := head;
n := nil;
head := nil;
PrintLn('ring dropped')
