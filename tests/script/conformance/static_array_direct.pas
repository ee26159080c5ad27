// Elements of one-dimensional arrays in globals, indexed by a variable: written from constants
// and variables and read at both bounds; an index out of range still fails where it is.
var flags: array [2..6] of Boolean;
var counts: array [-1..1] of Integer;
var i: Integer;
var b: Boolean;
for i := 2 to 6 do
  flags[i] := True;
flags[4] := False;
b := False;
i := 6;
flags[i] := b;
for i := 2 to 6 do
  if flags[i] then Print(i);
PrintLn('');
i := -1;
counts[i] := 7;
i := 1;
counts[i] := counts[-1] + 1;
PrintLn(counts[i]);
i := 1;
counts[i] := i;
PrintLn(counts[1]);
i := 7;
flags[i] := True;
PrintLn('not reached')
