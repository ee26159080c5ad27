procedure Inc(var v: Integer); begin v := v + 1; end;
const C = 1;
Inc(C)
