// Elements of a two-dimensional array in a global indexed by two Integer variables of the main
// program: read and written at the bounds of both dimensions, and an index out of range failing
// where it is, the last index checked first.
type TGrid = array [1..3, -1..1] of Integer;
var g: TGrid;
var i, j, n: Integer;
n := 0;
for i := 1 to 3 do
  for j := -1 to 1 do
  begin
    g[i, j] := n;
    n := n + 1;
  end;
i := 1;
j := -1;
PrintLn(g[i, j] + g[3, 1] * 100);
i := 2;
j := 0;
g[i, j] := g[i, j] * 10;
PrintLn(g[2, 0]);
try
  i := 0;
  j := 1;
  PrintLn(g[i, j]);
except
  on e: Exception do PrintLn(e.Message);
end;
i := 4;
j := 2;
g[i, j] := 1;
PrintLn('not reached')
