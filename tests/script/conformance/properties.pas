// Properties backed by fields and by methods: read-only and write-only ones, writes through a
// setter, virtual getters dispatching on the run-time class, inherited properties, bare property
// names on Self inside methods, inherited Name, chains through object-typed properties, and a
// subclass redeclaring an inherited property (here to make a write-only one readable).
type TShape = class
  FName: String;
  FLog: String;
  FNext: TShape;
  function GetArea: Integer; virtual;
  procedure SetName(Value: String);
  procedure SetLog(Value: String);
  property Name: String read FName write SetName;
  property Area: Integer read GetArea;
  property Log: String write SetLog;
  property Next: TShape read FNext write FNext;
  procedure Rename;
end;
type TSquare = class(TShape)
  FSide: Integer;
  function GetArea: Integer; override;
  property Side: Integer read FSide write FSide;
  property Log: String read FLog write SetLog;
  procedure Rename;
end;
function TShape.GetArea: Integer;
begin
  Result := 0;
end;
procedure TShape.SetName(Value: String);
begin
  Log := 'renamed to ' + Value;
  FName := '<' + Value + '>';
end;
procedure TShape.SetLog(Value: String);
begin
  FLog := Value;
  PrintLn('log: ' + Value);
end;
procedure TShape.Rename;
begin
  Name := Name + '!';
end;
function TSquare.GetArea: Integer;
begin
  Result := Side * Side;
end;
procedure TSquare.Rename;
begin
  inherited Rename;
  inherited Name := 'square';
  Side := Side + 1;
end;
var s: TShape;
var q: TSquare;
q := TSquare.Create;
s := q;
s.Name := 'a';
PrintLn(s.Name);
q.Side := 3;
PrintLn(s.Area);
q.Rename;
PrintLn(s.Name);
PrintLn(q.Area);
PrintLn(q.Log);
s.Next := TSquare.Create;
s.Next.Name := 'b';
(s.Next as TSquare).Side := 5;
PrintLn(s.Next.Name);
PrintLn(s.Next.Area);
s.Next := nil;
PrintLn(s.Next = nil);
s := TShape.Create;
PrintLn(s.Area);
