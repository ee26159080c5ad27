// The data-size limit reached in a call whose value is assigned: reported at the innermost call,
// where the called name stands, not at the assignment holding it.
function F(n: Integer): Integer;
var a: array [0..99] of Integer;
begin
  a[0] := n;
  Result := F(n + 1);
end;
var x: Integer;
x := F(0);
PrintLn('never')
