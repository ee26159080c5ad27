var i: Integer;
const C = i + 1;
