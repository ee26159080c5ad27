// A method whose object loses its last outside reference while the method runs (the variable the
// call went through is reassigned inside it) keeps working on the object: its fields, its other
// methods and Self stay valid until the call returns, and the destructor runs after it. The
// objects a frame holds end from its last slot down, its locals before its Self.
type TItem = class
  Name: String;
  Size: Integer;
  constructor Create(AName: String; ASize: Integer);
  destructor Destroy; override;
  function Twice: Integer;
  function DropHolder: Integer;
  procedure DropWithLocal;
end;
var held: TItem;
var items: array [0..1] of TItem;
constructor TItem.Create(AName: String; ASize: Integer);
begin
  Name := AName;
  Size := ASize;
end;
destructor TItem.Destroy;
begin
  PrintLn('destroy ' + Name);
end;
function TItem.Twice: Integer;
begin
  Result := Size * 2;
end;
function TItem.DropHolder: Integer;
begin
  held := nil;
  items[0] := nil;
  PrintLn('dropped ' + Name);
  Result := Twice + Size;
end;
procedure TItem.DropWithLocal;
var other: TItem;
begin
  other := TItem.Create(Name + ' local', 0);
  held := nil;
end;
held := TItem.Create('global', 5);
PrintLn(held.DropHolder);
PrintLn('after global');
items[0] := TItem.Create('element', 7);
PrintLn(items[0].DropHolder);
PrintLn('after element');
held := TItem.Create('frame', 1);
held.DropWithLocal;
PrintLn('after frame')
