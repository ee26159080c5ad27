var a: array [3..1] of Integer;
