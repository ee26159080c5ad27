// Properties with class-method accessors: read and written on the class, through a class
// reference, on an instance, and by their bare names inside a class method.
type TCounter = class
  class function GetTotal: Integer;
  class procedure SetTotal(Value: Integer);
  property Total: Integer read GetTotal write SetTotal;
  class procedure Bump;
end;
type TCounterClass = class of TCounter;
var gTotal: Integer;
class function TCounter.GetTotal: Integer;
begin
  Result := gTotal;
end;
class procedure TCounter.SetTotal(Value: Integer);
begin
  gTotal := Value;
end;
class procedure TCounter.Bump;
begin
  Total := Total + 1;
end;
var k: TCounterClass;
var c: TCounter;
TCounter.Total := 5;
TCounter.Bump;
PrintLn(TCounter.Total);
k := TCounter;
k.Total := k.Total * 2;
PrintLn(k.Total);
c := TCounter.Create;
c.Total := c.Total + 1;
PrintLn(TCounter.Total);
