// Objects in reference cycles are freed. During a run, once enough objects live, a collection
// at a statement start frees the cycles nothing else reaches; at the end of the run, the cycles
// left over. Destructors of a collected group run oldest first, each object once, and then the
// group's fields are cleared: a destructor that keeps a reference to its object finds it
// destroyed afterwards. At the end of a run, objects go before the other globals.
type TQuiet = class
  Next: TQuiet;
  destructor Destroy; override;
end;
type TPhoenix = class(TQuiet)
  destructor Destroy; override;
end;
type TNode = class
  Name: String;
  Next: TNode;
  Child: TNode;
  destructor Destroy; override;
end;
var freed: Integer;
var saved: TQuiet;
destructor TQuiet.Destroy;
begin
  freed := freed + 1;
end;
destructor TPhoenix.Destroy;
begin
  saved := Self;
  inherited Destroy;
end;
destructor TNode.Destroy;
begin
  Print('destroy ' + Name);
  if Next <> nil then Print(', next ' + Next.Name);
  PrintLn('');
  if Name = 'last' then PrintLn(freed);  // every quiet object by now
end;
function Node(AName: String): TNode;
begin
  Result := TNode.Create;
  Result.Name := AName;
end;
procedure Ring;
var a, b, c: TNode;
begin
  a := Node('ring a');
  b := Node('ring b');
  c := Node('ring c');
  a.Next := b;
  b.Next := c;
  c.Next := a;
end;
var q: TQuiet;
var keep, x: TNode;
var i: Integer;
// During the run: 60000 objects in pairs, one pair resurrecting itself from a destructor.
q := TPhoenix.Create;
q.Next := TQuiet.Create;
q.Next.Next := q;
for i := 1 to 30000 do
begin
  q := TQuiet.Create;
  q.Next := TQuiet.Create;
  q.Next.Next := q;
end;
q := nil;
PrintLn(freed >= 50000);
PrintLn(freed < 60000);
PrintLn(saved <> nil);
// At the end of the run: what is not reachable from a variable.
x := Node('self');
x.Next := x;
x := nil;
Ring;
x := Node('parent');
x.Next := Node('partner');
x.Next.Next := x;
x.Child := Node('child');
x := nil;
keep := Node('kept');
keep.Next := Node('kept partner');
keep.Next.Next := keep;
x := Node('last');
x.Next := x;
x := nil;
PrintLn('end of main block');
PrintLn(saved.Next = nil);
