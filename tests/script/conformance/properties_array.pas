// Array properties: index arguments go to the getter and setter, a DEFAULT one is the target of
// obj[i] (also on Self and in a subclass), several index parameters, and INDEX constants passed to
// shared accessors after the index arguments.
type TGrid = class
  FCells: array [0..3] of String;
  FCorners: array [0..3] of Integer;
  function GetCell(x, y: Integer): String;
  procedure SetCell(x, y: Integer; Value: String);
  function GetRow(y: Integer): String;
  function GetCorner(i: Integer): Integer;
  procedure SetCorner(i: Integer; Value: Integer);
  property Cells[x, y: Integer]: String read GetCell write SetCell; default;
  property Rows[y: Integer]: String read GetRow;
  property TopLeft: Integer index 0 read GetCorner write SetCorner;
  property BottomRight: Integer index 3 read GetCorner write SetCorner;
  function Describe: String;
end;
type TNamedGrid = class(TGrid)
end;
function TGrid.GetCell(x, y: Integer): String;
begin
  Result := FCells[y * 2 + x];
end;
procedure TGrid.SetCell(x, y: Integer; Value: String);
begin
  PrintLn('set ' + Value);
  FCells[y * 2 + x] := Value;
end;
function TGrid.GetRow(y: Integer): String;
begin
  Result := Self[0, y] + Cells[1, y];
end;
function TGrid.GetCorner(i: Integer): Integer;
begin
  Result := FCorners[i];
end;
procedure TGrid.SetCorner(i: Integer; Value: Integer);
begin
  Print('corner ');
  PrintLn(i);
  FCorners[i] := Value;
end;
function TGrid.Describe: String;
begin
  Result := Rows[0] + '/' + Rows[1];
end;
var g: TGrid;
g := TNamedGrid.Create;
g[0, 0] := 'a';
g.Cells[1, 0] := 'b';
g[0, 1] := 'c';
g[1, 1] := g[0, 0] + g.Cells[1, 0];
PrintLn(g.Describe);
PrintLn(g.Rows[1]);
g.TopLeft := 7;
g.BottomRight := g.TopLeft * 2;
PrintLn(g.TopLeft);
PrintLn(g.BottomRight);
