var a: array of Integer;
a := ['x'];
