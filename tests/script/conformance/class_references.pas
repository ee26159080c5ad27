// A class reference holds the class itself: two classes of one name in different routines stay
// apart, and references to the same class are equal (an unassigned one equals none).
type TA = class
  constructor Create; virtual;
  function Name: String; virtual;
end;
constructor TA.Create; begin end;
function TA.Name: String; begin Result := 'global TA'; end;
type TAClass = class of TA;
function Local: TAClass;
begin
  type TB = class(TA)
    function Name: String; override;
  end;
  function TB.Name: String; begin Result := 'local TB'; end;
  Result := TB;
end;
function Other: TAClass;
begin
  type TB = class(TA)
    function Name: String; override;
  end;
  function TB.Name: String; begin Result := 'other TB'; end;
  Result := TB;
end;
var c, u: TAClass;
PrintLn(Local.Create.Name);
PrintLn(Other.Create.Name);
c := Local;
PrintLn(c = Local);
PrintLn(c = Other);
PrintLn(u = c);
c := TA;
PrintLn(c = TA);
PrintLn(c.Create.Name)
