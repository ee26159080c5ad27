// Script classes: fields, constructors, virtual dispatch (also through Self), inherited calls
// in order, object identity and reference-counted release.
type TAnimal = class
  Name: String;
  constructor Create(AName: String);
  function Sound: String; virtual;
  function Describe: String;
  procedure Trace(depth: Integer); virtual;
end;
type TDog = class(TAnimal)
  Tricks: Integer;
  constructor Create(AName: String; ATricks: Integer);
  function Sound: String; override;
  procedure Trace(depth: Integer); override;
end;
type TPuppy = class(TDog)
  procedure Trace(depth: Integer); override;
end;
constructor TAnimal.Create(AName: String);
begin
  Name := AName;
end;
function TAnimal.Sound: String;
begin
  Result := '...';
end;
function TAnimal.Describe: String;
begin
  Result := Name + ' says ' + Sound;
end;
procedure TAnimal.Trace(depth: Integer);
begin
  PrintLn('animal ' + Name);
end;
constructor TDog.Create(AName: String; ATricks: Integer);
begin
  inherited Create(AName);
  Tricks := ATricks;
end;
function TDog.Sound: String;
begin
  Result := 'woof';
end;
procedure TDog.Trace(depth: Integer);
begin
  PrintLn('dog');
  inherited Trace(depth + 1);
end;
procedure TPuppy.Trace(depth: Integer);
begin
  PrintLn('puppy');
  inherited Trace(depth);
end;
var a: TAnimal;
var b: TAnimal;
var d: TDog;
a := TAnimal.Create('cat');
d := TDog.Create('rex', 3);
PrintLn(a.Describe);
PrintLn(d.Describe);
PrintLn(d.Tricks);
b := d;
PrintLn(b.Sound);
PrintLn(b = d);
PrintLn(a <> d);
PrintLn(a = nil);
b := TPuppy.Create('bit', 1);
b.Trace(0);
d.Name := 'max';
PrintLn(d.Describe);
a := nil;
PrintLn(a = nil);
PrintLn(a.Name)
