var v: Variant = 'abc';
var i: Integer;
i := v
