// Strings: literals with character codes, indexing, character assignment, length and bounds.
var s: String = 'Hello';
var t: String;
var i: Integer;
PrintLn('it''s' + #32 + #$41#66'C');
PrintLn(s[1] + s[5]);
PrintLn(length(s));
PrintLn(low(s));
PrintLn(high(s));
t := s;
t[1] := 'J';
PrintLn(s + ' ' + t);
t[2] := 'ELLO';
PrintLn(t);
for i := 1 to 3 do t := t + '!';
PrintLn(t);
t := '';
for i := 1 to 1000 do t := t + 'ab';
PrintLn(length(t));
t := 'x' + t;
PrintLn(length(t));
PrintLn(t[2001]);
PrintLn(s[0])
