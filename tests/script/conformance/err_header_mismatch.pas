procedure P(a: Integer); forward;
procedure P(b: Integer); begin end;
P(1)
