// Class methods run on the class: called on the class, on an instance (also nil) and through a
// class reference; virtual ones resolve from the object's or the referenced class. Inside them
// Self names the class, and bare names reach constructors and class methods of their class.
type TBase = class
  Tag: Integer;
  class function Kind: String; virtual;
  class function Describe: String;
  class function Make: TBase;
  class procedure Show(Prefix: String);
end;
type TDerived = class(TBase)
  class function Kind: String; override;
  class function Describe: String;
end;
type TBaseClass = class of TBase;
class function TBase.Kind: String;
begin
  Result := 'base';
end;
class function TBase.Describe: String;
begin
  Result := 'a ' + Kind;
end;
class function TBase.Make: TBase;
begin
  Result := Create;
  Result.Tag := 7;
end;
class procedure TBase.Show(Prefix: String);
begin
  PrintLn(Prefix + Self.Kind);
end;
class function TDerived.Kind: String;
begin
  Result := 'derived';
end;
class function TDerived.Describe: String;
begin
  Result := inherited Describe + ' (derived)';
end;
var b: TBase;
var r: TBaseClass;
PrintLn(TBase.Kind);
PrintLn(TDerived.Kind);
PrintLn(b.Describe);
b := TDerived.Create;
PrintLn(b.Kind);
PrintLn(TDerived.Describe);
r := TDerived;
PrintLn(r.Kind);
r := TBase;
PrintLn(r.Kind);
b := TDerived.Make;
PrintLn(b.Tag);
PrintLn(b is TDerived);
TDerived.Show('show: ');
