// reintroduce says that hiding a virtual method is meant: no warning. The hidden method still
// answers calls through the ancestor's type.
type TA = class
  function Name: String; virtual;
end;
type TB = class(TA)
  function Name(Suffix: String): String; reintroduce;
end;
function TA.Name: String; begin Result := 'A'; end;
function TB.Name(Suffix: String): String; begin Result := 'B' + Suffix; end;
var a: TA;
var b: TB;
b := TB.Create;
a := b;
PrintLn(a.Name);
PrintLn(b.Name('!'))
