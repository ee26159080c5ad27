// Destructors run when the last reference goes: on assignment, at the end of a routine's frame,
// through fields of a dying object, at the end of the run; an explicit Destroy ends the object
// once, and using it afterwards is an execution error.
type TNode = class
  Name: String;
  Next: TNode;
  constructor Create(AName: String);
  destructor Destroy; override;
end;
type TLeaf = class(TNode)
  destructor Destroy; override;
end;
type TPlain = class
  X: Integer;
end;
constructor TNode.Create(AName: String);
begin
  Name := AName;
end;
destructor TNode.Destroy;
begin
  PrintLn('destroy ' + Name);
end;
destructor TLeaf.Destroy;
begin
  PrintLn('leaf ' + Name);
  inherited Destroy;
end;
procedure Local;
var n: TNode;
begin
  n := TNode.Create('local');
  PrintLn('in routine');
end;
procedure Raising;
begin
  raise Exception.Create('from destructor');
end;
type TBad = class
  destructor Destroy; override;
end;
destructor TBad.Destroy;
begin
  Raising;
end;
var a, b: TNode;
var p: TPlain;
a := TNode.Create('a');
b := a;
a := nil;
PrintLn('a cleared');
b := nil;
PrintLn('b cleared');
Local;
PrintLn('after routine');
a := TNode.Create('head');
a.Next := TLeaf.Create('tail');
a := nil;
PrintLn('chain cleared');
p := TPlain.Create;
p.X := 1;
p := nil;
a := TNode.Create('explicit');
a.Destroy;
a := nil;
PrintLn('explicit cleared');
TBad.Create;
PrintLn('after bad');
b := TNode.Create('global');
a := TNode.Create('used');
a.Destroy;
PrintLn(a.Name);
