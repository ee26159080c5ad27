// The data-size limit reached inside recursion: reported at the innermost call.
procedure R(n: Integer);
var a: array [0..99] of Integer;
begin
  a[0] := n;
  R(n + 1);
end;
R(0);
PrintLn('never')
