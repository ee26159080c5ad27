// A ";" ends the IF: ELSE then begins an empty statement, and the separator is missing there.
var x: Integer;
if x = 1 then PrintLn(1);
else PrintLn(2);
