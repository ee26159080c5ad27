type TR = record a: Integer; end;
var r: TR;
r.b := 1
