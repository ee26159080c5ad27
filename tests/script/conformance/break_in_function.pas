procedure P; begin break; end;
P
