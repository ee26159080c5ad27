// A field passed as a var parameter keeps its object alive for exactly the call: when the
// callee drops the object's last other reference, the object ends right after the call, also
// when the call does not run again; the callee can still use the parameter meanwhile.
type TPair = record
  A: Integer;
  B: Integer;
end;
type TBox = class
  Name: String;
  Count: Integer;
  Pair: TPair;
  Items: array [1..2] of Integer;
  destructor Destroy; override;
end;
destructor TBox.Destroy;
begin
  Print('destroy ' + Name + ' ');
  Print(Count);
  Print(' ');
  Print(Pair.B);
  Print(' ');
  PrintLn(Items[2]);
end;
var b: TBox;
var i: Integer;
procedure Bump(var n: Integer);
begin
  b := nil;  // the box's last variable: only the call's reference holds it now
  n := n + 1;
  PrintLn('in call');
end;
procedure Rename(var s: String);
begin
  s := s + '!';
end;
procedure Nested(var n: Integer);
begin
  Bump(n);
  n := n + 10;
  PrintLn('back in outer call');
end;
function MakeBox(AName: String): TBox;
begin
  Result := TBox.Create;
  Result.Name := AName;
end;
b := MakeBox('field');
Bump(b.Count);
PrintLn('after field call');
b := MakeBox('record');
Bump(b.Pair.B);
PrintLn('after record call');
b := MakeBox('element');
Bump(b.Items[2]);
PrintLn('after element call');
b := MakeBox('nested');
Nested(b.Count);
PrintLn('after nested call');
b := MakeBox('kept');
Rename(b.Name);
PrintLn('still held: ' + b.Name);
b := nil;
PrintLn('cleared');
for i := 1 to 2 do
begin
  b := MakeBox('loop');
  Bump(b.Count);
  PrintLn('after loop call');
end;
PrintLn(MakeBox('temporary').Name);
PrintLn('after temporary');
