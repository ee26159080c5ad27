// Wider rules the engine keeps (docs/script-language.md, Differences).
// A block at the top level.
begin
  PrintLn('block');
end;
// A for loop over an enumeration variable.
type TColor = (Red, Green, Blue);
var c: TColor;
for c := Red to Blue do
  PrintLn(Integer(c));
// A class naming itself before its declaration ends, without a forward declaration.
type TNode = class
  Next: TNode;
  Value: Integer;
  function Last: TNode;
end;
function TNode.Last: TNode;
begin
  Result := Self;
  while Result.Next <> nil do
    Result := Result.Next;
end;
var head: TNode = TNode.Create;
head.Next := TNode.Create;
head.Next.Value := 7;
PrintLn(head.Last.Value);
