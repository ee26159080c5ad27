var x: Integer;
x;
