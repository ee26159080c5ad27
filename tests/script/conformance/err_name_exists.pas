var i: Integer;
var i: String;
