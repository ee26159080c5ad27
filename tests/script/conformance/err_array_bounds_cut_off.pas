// The text ends where the next bound of an array type belongs.
var g: array [1..2, 