// A ";" ends the IF: no rule takes the ELSE after it, so it starts a statement as a name.
if True then PrintLn(1); else PrintLn(2);
