// Raising a dynamic array, which is no object: nothing but the raise's place is told.
var a: array of Integer;
a := [1, 2];
raise a
