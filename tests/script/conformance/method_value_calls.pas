// Methods called on an object with plain value arguments: the arguments run before the object
// is read, the method comes from the object's own class, and the frame lets the object go.
type TNode = class
  Name: String;
  Next: TNode;
  constructor Create(AName: String);
  function Describe(depth: Integer): String; virtual;
  function Kind: TNode; virtual;
end;
type TLeaf = class(TNode)
  function Describe(depth: Integer): String; override;
  function Kind: TNode; override;
end;
type TLoud = class(TNode)
  destructor Destroy; override;
end;
var current: TNode;

constructor TNode.Create(AName: String);
begin
  Name := AName;
end;
// Recursion through Self keeps each level's Result and arguments apart.
function TNode.Describe(depth: Integer): String;
begin
  Result := Name + IntToStr(depth);
  if Next <> nil then Result := Result + '(' + Next.Describe(depth + 1) + ')';
end;
function TNode.Kind: TNode;
begin
  Result := Self;
end;
function TLeaf.Describe(depth: Integer): String;
begin
  Result := 'leaf ' + Name + IntToStr(depth);
end;
// An override may return a descendant; its Result still starts as nil.
function TLeaf.Kind: TNode;
begin
  if Result = nil then Result := Self;
end;
destructor TLoud.Destroy;
begin
  PrintLn('destroyed ' + Name);
end;

// Moves `current` on while the call's argument is computed.
function Advance(value: Integer): Integer;
begin
  current := current.Next;
  Result := value;
end;

var a: TNode;
a := TNode.Create('a');
a.Next := TNode.Create('b');
a.Next.Next := TLeaf.Create('c');
PrintLn(a.Describe(0));
PrintLn(a.Next.Next.Kind.Name);

// The argument changes the object variable first: the call runs on the next node.
current := a;
PrintLn(current.Describe(Advance(7)));

// The last reference to an object is the call's own: it goes right after the call.
PrintLn(TLoud.Create('temp').Describe(1));
PrintLn('after');

// A nil object stops the run at the call.
current := nil;
PrintLn(current.Describe(1));
