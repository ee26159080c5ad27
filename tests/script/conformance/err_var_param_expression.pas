procedure Inc(var v: Integer); begin v := v + 1; end;
var i: Integer;
Inc(i + 1)
