// A forward declaration lets two classes refer to each other; the later declaration completes it.
type TNode = class;
type TList = class
  First: TNode;
  procedure Add(Value: Integer);
  function Sum: Integer;
end;
type TNode = class
  Value: Integer;
  Next: TNode;
  procedure CopyTo(Target: TList);
end;
procedure TList.Add(Value: Integer);
var n: TNode;
begin
  n := TNode.Create;
  n.Value := Value;
  n.Next := First;
  First := n;
end;
procedure TNode.CopyTo(Target: TList);
begin
  Target.Add(Value * 10);
  if Next <> nil then Next.CopyTo(Target);
end;
function TList.Sum: Integer;
var n: TNode;
begin
  n := First;
  while n <> nil do begin
    Result := Result + n.Value;
    n := n.Next;
  end;
end;
var l: TList;
l := TList.Create;
l.Add(2);
l.Add(40);
PrintLn(l.Sum);
var copy: TList;
copy := TList.Create;
l.First.CopyTo(copy);
PrintLn(copy.Sum);
