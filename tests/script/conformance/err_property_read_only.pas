// Assigning a property without a writer is refused where the assignment stands.
type TCounter = class
  FCount: Integer;
  property Count: Integer read FCount;
end;
var c: TCounter;
c := TCounter.Create;
PrintLn(c.Count);
c.Count := 5;
